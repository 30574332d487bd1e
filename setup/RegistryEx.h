// The registry object of the registry script.
#pragma once
#include "Registry.h"

class TRegistryEx : public TRegistry {
public:
    AnsiString ClassName() const override { return "TRegistryEx"; }
};
