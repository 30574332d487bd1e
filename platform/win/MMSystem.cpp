/*
 * Plays a sound file by starting aplay in a detached process, or hands every request to a recorder
 * once one is set. The recorder is shared state behind recorderMutex and is called while that
 * mutex is held.
 */
#include "MMSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "FileSystem.h"

namespace {

std::mutex recorderMutex;
SoundRecorder recorder;

// Starts "aplay -q file" detached (its own session, reaped at once by the
// intermediate child), quiet on standard output and error.
bool StartPlayer(const std::string& nativePath) {
    std::string program = "aplay", quiet = "-q", file = nativePath;
    std::vector<char*> argv = {&program[0], &quiet[0], &file[0], nullptr};
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setsid();
        pid_t grandchild = fork();
        // The intermediate child exits at once, with 1 if the second fork failed. True therefore
        // only means the grandchild was forked: a missing aplay ends it with 127, unseen.
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void SetSoundRecorder(SoundRecorder r) {
    std::lock_guard<std::mutex> lock(recorderMutex);
    recorder = std::move(r);
}

BOOL sndPlaySoundA(const char* path, UINT flags) {
    const std::string file = path ? path : "";
    {
        std::lock_guard<std::mutex> lock(recorderMutex);
        if (recorder) {
            recorder(file, flags);
            // The recorder also gets an empty path, but the result for it stays FALSE, as without
            // a recorder.
            return file.empty() ? FALSE : TRUE;
        }
    }
    if (file.empty()) return FALSE;
    return StartPlayer(winfs::NativePath(file)) ? TRUE : FALSE;
}
