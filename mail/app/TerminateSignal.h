// Ending the program from outside: SIGTERM (a session that ends, `kill`)
// and SIGINT (Ctrl+C in the terminal that started it) end the event loop
// as closing the main window does, so the forms are destroyed in order
// and write what they keep (column widths, settings, send positions).
// The question "Corvaneを終了します。よろしいですか？" is not asked: no one
// is there to answer it.
#pragma once

// Installs the handlers (once); the event loop then ends the program when
// one of the signals comes. Needs the Qt application.
void EndOnTerminateSignal();
