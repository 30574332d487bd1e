// The setup data tests' helpers: the hand-made layout fixtures of
// tests/fixtures/setup and the data writer scripts/setupdata.py.
#pragma once
#include <map>
#include <string>

// The bytes of a fixture of tests/fixtures/setup ("size N", "@offset"
// followed by hex bytes, "#" comments; bytes not named are zero). Fails
// the test on a malformed fixture.
std::string SetupFixture(const std::string& name);

// Runs the writer on a description (JSON text) with the output folder;
// its exit status, and its error output in errors.
int RunSetupData(const std::string& json, const std::string& outFolder, std::string* errors = nullptr);

// The program's own files that scripts/make-dist.sh packs for a build
// folder: path in the program folder -> the file it is taken from.
std::map<std::string, std::string> DistributionFiles(const std::string& buildDir);

// Copies the distribution this build makes (scripts/make-dist.sh) to the
// folder `to` (which must not exist yet), with Setup.exe unpacked from
// its Setup.gz as the launcher unpacks it. The distribution is made once
// for a test run into the build folder by the test "SetupDistribution"
// (the tests that use it require it) and only read from there; a run
// without it makes it here when it is missing. "" on success, else what
// went wrong.
std::string CopyDistribution(const std::string& to);
