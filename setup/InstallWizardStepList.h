// TInstallWizardStepList: the install wizard's pages. The default steps
// below stand until the task container's page list is loaded over them.
#pragma once
#include "WizardStepList.h"

class TInstallWizardStepList : public TWizardStepList {
public:
    TInstallWizardStepList();
    AnsiString ClassName() const override { return "TInstallWizardStepList"; }
};
