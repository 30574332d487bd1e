// Ending the program from outside: SIGTERM (a session that ends, `kill`)
// and SIGINT (Ctrl+C in the terminal that started it) end the event loop
// as closing the main window does, so the forms are destroyed in order
// and write what they keep (column widths, settings, send positions).
// The question "Corvaneを終了します。よろしいですか？" is not asked: no one
// is there to answer it.
#pragma once

// However the program ends (a signal, its main window closed), a send
// under way stops at its next mail boundary with its position kept and the
// reason in its log (TSendEngine::EndForExit): the event loop ends only
// when the send's dialogue returns. A signal is looked for at every mail
// boundary too, without waiting for the event loop's next turn.
//
// Installs the handlers (once) and the program's end; the event loop then
// ends the program when one of the signals comes. Needs the Qt
// application.
void EndOnTerminateSignal();
