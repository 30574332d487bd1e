// Start-up of the mail program with a 100,000-member group: the built
// program "Corvane" (a copy of the program folder) is started on a data
// folder holding one group of 100,000 members (a 300 MB member table),
// and, in the same run, on the same data folder without that group (the
// peer). A run counts as up once the main window has taken the hand-over
// file "KX.cl" written before the start (its check runs every 200 ms);
// SIGTERM then ends it. Counters:
//   cpu_s, peer_cpu_s    processor seconds (user + system) of a start to
//                        the window and an end, with and without the group
//   ratio                cpu_s / peer_cpu_s (the aim: within 1.5)
//   up_s, peer_up_s      seconds until the hand-over was taken (200 ms steps)
//   up_ratio             up_s / peer_up_s
//   rss_mb, peer_rss_mb  peak resident memory (MB)
//   rss_ratio            rss_mb / peer_rss_mb (the aim: about 1, not
//                        growing with the members)
// Each figure is the best of three starts. Environment: CORVANE_BENCH_DIR
// (folder for the files; default $TMPDIR or /tmp), CORVANE_BENCH_PROGRAM_DIR
// (another built program folder to start, to compare builds; default this
// build's).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "BenchMembers.h"
#include "BenchDir.h"
#include "MemberFields.h"
#include "Registry.h"
#include "UnitQDB.h"
#include "vcl.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Since;

constexpr int kMembers = 100000;
const char* const kGroup = "N_20261214100000";

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) std::abort();
}

// A user below root: home, data home, configuration, runtime folder,
// registry ("DataPath" naming data/), the data folder (a copy of the
// shipped one) and the program folder (a copy of the build's).
struct User {
    std::string root, prog, data;
};

// The registry store's file of the current user's key, as the registry
// store writes it (Registry.h: one INI-style file per root key).
void StoreDataPath(const std::string& root, const std::string& data) {
    const std::string saved = std::getenv("CORVANE_REGISTRY_DIR") ? std::getenv("CORVANE_REGISTRY_DIR") : "";
    ::setenv("CORVANE_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (!reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", true)) std::abort();
        reg.WriteString("DataPath", AnsiString(data));
        reg.CloseKey();
    }
    if (saved.empty()) ::unsetenv("CORVANE_REGISTRY_DIR");
    else ::setenv("CORVANE_REGISTRY_DIR", saved.c_str(), 1);
}

User MakeUser(const std::string& name, bool withGroup) {
    User u;
    u.root = bench::Dir() + "/" + name;
    for (const char* d : {"home", "xdg", "config", "run", "registry"}) fs::create_directories(u.root + "/" + d);
    fs::permissions(u.root + "/run", fs::perms::owner_all, fs::perm_options::replace);
    u.prog = u.root + "/prog";
    const char* other = std::getenv("CORVANE_BENCH_PROGRAM_DIR");
    const fs::path from(other && *other ? other : CORVANE_PROGRAM_DIR);
    fs::create_directories(u.prog);
    for (const char* f : {"Corvane", "Gaugeon.dll", "Tallyrec.dll"}) fs::copy_file(from / f, fs::path(u.prog) / f);
    for (const char* folder : {"Data", "System", "Help"})
        if (fs::exists(from / folder)) fs::copy(from / folder, fs::path(u.prog) / folder, fs::copy_options::recursive);
    u.data = u.root + "/data/";
    fs::copy(from / "Data", u.data, fs::copy_options::recursive);
    if (withGroup) {
        WriteText(u.data + "GTree.tv", "0,Corvane,0,0,1,S_KX\r\n1,Members,1,2,0," + std::string(kGroup) + "\r\n");
        TStringList decl;
        TMemberFields::GetFieldDefs(&decl);
        bench::WriteMemberTable(u.data + kGroup + ".gml", &decl, kMembers, "Yamada", "Taro");
    }
    StoreDataPath(u.root, u.data);
    return u;
}

struct Start {
    double cpu = 0, up = 0, rssMb = 0;
};

// One start to the main window and an end by SIGTERM.
Start RunOnce(const User& u) {
    const std::string handOver = u.prog + "/KX.cl";
    WriteText(handOver, u.prog + "/Corvane\r\n");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        for (const char* drop : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "XDG_STATE_HOME=",
                                 "CORVANE_REGISTRY_DIR=", "QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="})
            if (kv.rfind(drop, 0) == 0) kv.clear();
        if (!kv.empty()) env.push_back(kv);
    }
    env.push_back("HOME=" + u.root + "/home");
    env.push_back("XDG_DATA_HOME=" + u.root + "/xdg");
    env.push_back("XDG_CONFIG_HOME=" + u.root + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + u.root + "/run");
    env.push_back("XDG_STATE_HOME=" + u.root + "/state");
    env.push_back("CORVANE_REGISTRY_DIR=" + u.root + "/registry");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = u.prog + "/Corvane";
    char* argv[] = {exe.data(), nullptr};

    const auto t = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) std::abort();
    Start s;
    for (;;) {
        if (!fs::exists(handOver)) break;
        int status;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before it was up\n");
            std::abort();
        }
        if (Since(t) > 120) std::abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s.up = Since(t);
    ::kill(pid, SIGTERM);
    int status;
    struct rusage ru {};
    if (::wait4(pid, &status, 0, &ru) != pid) std::abort();
    s.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    s.rssMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return s;
}

Start Best(const User& u, int runs) {
    Start best{1e9, 1e9, 1e9};
    for (int i = 0; i < runs; ++i) {
        Start s = RunOnce(u);
        best.cpu = std::min(best.cpu, s.cpu);
        best.up = std::min(best.up, s.up);
        best.rssMb = std::min(best.rssMb, s.rssMb);
    }
    return best;
}

void BM_StartupWith100kMembers(benchmark::State& state) {
    static User large = MakeUser("large", true);
    static User small = MakeUser("small", false);
    // The tables in the page cache, as on a second start.
    RunOnce(large);
    for (auto _ : state) {
        Start peer = Best(small, 3);
        Start op = Best(large, 3);
        state.SetIterationTime(op.up);
        state.counters["cpu_s"] = op.cpu;
        state.counters["peer_cpu_s"] = peer.cpu;
        state.counters["ratio"] = op.cpu / peer.cpu;
        state.counters["up_s"] = op.up;
        state.counters["peer_up_s"] = peer.up;
        state.counters["up_ratio"] = op.up / peer.up;
        state.counters["rss_mb"] = op.rssMb;
        state.counters["peer_rss_mb"] = peer.rssMb;
        state.counters["rss_ratio"] = op.rssMb / peer.rssMb;
    }
}
BENCHMARK(BM_StartupWith100kMembers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
