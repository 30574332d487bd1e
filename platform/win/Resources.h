// Resources of the program: named blocks of bytes that travel inside the
// program file, looked up by type and name (letter case ignored, as the
// system does). A source file of the program registers each of its
// resources with a static ResourceEntry.
#pragma once
#include <string_view>

namespace winres {

class ResourceEntry {
public:
    // The three texts must outlive the program (literals).
    ResourceEntry(const char* type, const char* name, std::string_view data);
    ResourceEntry(const ResourceEntry&) = delete;
    ResourceEntry& operator=(const ResourceEntry&) = delete;
};

// The bytes of the resource; false when the program holds none of that
// type and name.
bool FindResourceData(std::string_view type, std::string_view name, std::string_view& data);

}  // namespace winres
