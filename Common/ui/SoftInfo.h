// TSoftInfo: the maker's fixed addresses, opened through the shell, and the
// help viewer started with a topic. Created for one call and deleted after.
#pragma once
#include "Classes.h"

class TSoftInfo : public TObject {
public:
    TSoftInfo();
    AnsiString ClassName() const override { return "TSoftInfo"; }

    // The maker's home page in the desktop's browser.
    bool OpenHomePage();
    // The page where users report problems.
    bool OpenReportPage();
    // A new mail to the support address in the desktop's mail program.
    bool OpenMailTo();
    // Each says so in a box, naming the address, when no program took it,
    // and gives false.
    // Starts "Help.EXE" of the program's folder with the topic as one quoted
    // argument (no argument for an empty topic).
    void ShowHelp(const AnsiString& TopicID);

    AnsiString RegistryBase;

private:
    bool OpenAddress(const AnsiString& Address, const AnsiString& What);

public:
    AnsiString CommonKey;
    AnsiString HomePage;
    AnsiString SupportAddress;
};
