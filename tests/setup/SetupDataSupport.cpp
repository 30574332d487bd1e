/*
 * Helpers for the setup data tests. They build byte images from hand-written fixture files and run
 * the Python data writer on a JSON description. They also list and copy the distribution made by
 * the make-dist.sh script. Failures are reported as gtest failures, -1 or a message, rather than
 * as exceptions.
 */
#include "SetupDataSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "FileSystem.h"
#include "GZipLibrary.h"
#include "TestSupport.h"

// Strips each line from "#" and reads it word by word. "size N" starts N zero bytes, "@K" moves
// the write position to K, and each other word is one two-digit hex byte written there, after
// which the position advances. For example, "size 4 @1 0a ff" gives 00 0a ff 00. The position
// starts at -1, so a byte before any "@" fails. An out-of-range position returns what was built so
// far, and a byte written twice fails the test.
std::string SetupFixture(const std::string& name) {
    std::string text = ReadNative(std::string(CORVANE_FIXTURES) + "/setup/" + name);
    EXPECT_FALSE(text.empty()) << name;
    std::string bytes;
    std::vector<bool> named;
    long at = -1;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "size") {
                long size = -1;
                words >> size;
                EXPECT_GT(size, 0) << name;
                bytes.assign(size, '\0');
                named.assign(size, false);
            } else if (word[0] == '@') {
                at = std::stol(word.substr(1));
            } else {
                EXPECT_EQ(2u, word.size()) << name << ": " << word;
                EXPECT_TRUE(at >= 0 && at < static_cast<long>(bytes.size())) << name << ": byte at " << at;
                if (at < 0 || at >= static_cast<long>(bytes.size())) return bytes;
                EXPECT_FALSE(named[at]) << name << ": byte " << at << " named twice";
                bytes[at] = static_cast<char>(std::stoi(word, nullptr, 16));
                named[at] = true;
                ++at;
            }
        }
    }
    return bytes;
}

// Writes the JSON to setup.json in a temporary folder and runs the script on it with up to 30
// seconds to finish. The result is the script's exit code, or -1 when it did not exit normally.
int RunSetupData(const std::string& json, const std::string& outFolder, std::string* errors) {
    TempDir descFolder;
    std::string desc = descFolder.file("setup.json");
    WriteNative(desc, json);
    QProcess writer;
    writer.start("/usr/bin/python3",
                 QStringList() << QString::fromStdString(std::string(CORVANE_SOURCE_DIR) + "/scripts/setupdata.py")
                               << QString::fromStdString(desc) << QString::fromStdString(outFolder));
    EXPECT_TRUE(writer.waitForFinished(30000));
    if (errors) *errors = writer.readAllStandardError().toStdString();
    return writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -1;
}

// Each output line is "path<TAB>source"; lines without a tab are skipped. If the script fails or
// runs past 60 seconds, the test fails and the map comes back empty.
std::map<std::string, std::string> DistributionFiles(const std::string& buildDir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", QString::fromStdString(buildDir));
    p.setProcessEnvironment(env);
    p.start("bash", {QString::fromStdString(std::string(CORVANE_SOURCE_DIR) + "/scripts/make-dist.sh"), "--list"});
    std::map<std::string, std::string> files;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "make-dist.sh --list: " << p.readAllStandardError().toStdString();
        return files;
    }
    std::istringstream lines(p.readAllStandardOutput().toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) files[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return files;
}

std::string CopyDistribution(const std::string& to) {
    const std::string shared = CORVANE_SHARED_DIST;
    // The shared folder is built only when Install.gzl is missing there; the script's output goes
    // to a log that is returned on failure.
    if (!std::filesystem::exists(shared + "/Install.gzl")) {
        // The script puts the folder together aside and renames it in, so
        // test processes making it at once each leave a whole folder.
        TempDir log;
        const std::string command = std::string("BUILD_DIR='") + CORVANE_BUILD_DIR + "' bash '" +
                                    CORVANE_SOURCE_DIR + "/scripts/make-dist.sh' '" + shared + "' > '" +
                                    log.file("log") + "' 2>&1";
        if (std::system(command.c_str()) != 0) return "make-dist.sh: " + ReadFile(log.file("log"));
    }
    std::error_code error;
    std::filesystem::copy(shared, to, std::filesystem::copy_options::recursive, error);
    if (error) return shared + " -> " + to + ": " + error.message();
    // The gzip library is loaded from the copied folder, and Setup.gz is unpacked into an
    // executable Setup.exe with mode 0755.
    TGZipLibrary gzip;
    if (!gzip.Load(to)) return "gzip.dll: " + gzip.Error();
    if (!gzip.Decompress(to + "/Setup.gz", to + "/Setup.exe") || !winfs::SetPermissions(to + "/Setup.exe", 0755))
        return to + "/Setup.gz: not unpacked";
    return "";
}
