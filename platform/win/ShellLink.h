// Shell shortcuts: on this platform a shortcut is a desktop entry (a
// ".desktop" file of type Application) at the shortcut's path, in the
// folder that stands for the special folder (Desktop, Programs, Startup...,
// see SpecialFolders.h). The desktop starts the target with the arguments
// in the working folder; the entry's name is the shortcut's file name
// without its extension.
#pragma once
#include <string>

namespace winfs {

// The entry's text (UTF-8, as the file holds it) for a target, its
// parameter text (split as the original system splits it: blanks
// separate, double quotes group), working folder and description, all
// Shift_JIS; name is the entry's name.
std::string DesktopEntryText(const std::string& name, const std::string& target, const std::string& arguments,
                             const std::string& workingFolder, const std::string& description);

// Writes the entry at the path (Shift_JIS), replacing a file there
// (written aside and renamed in). False when it cannot be written.
bool WriteShortcut(const std::string& cp932Path, const std::string& target, const std::string& arguments,
                   const std::string& workingFolder, const std::string& description);

}  // namespace winfs
