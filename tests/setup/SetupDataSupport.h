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
