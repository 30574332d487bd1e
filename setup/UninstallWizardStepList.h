// TUninstallWizardStepList: the pages of the uninstall wizard, added by
// its constructor.
#pragma once
#include "WizardStepList.h"

class TUninstallWizardStepList : public TWizardStepList {
public:
    TUninstallWizardStepList();
    AnsiString ClassName() const override { return "TUninstallWizardStepList"; }
};
