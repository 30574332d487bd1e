// Wakes the Qt main loop whenever a worker thread hands a method to the
// main thread (TThread::Synchronize), so that it runs without waiting for
// some other event.
#pragma once

void InstallQtSynchronize();
