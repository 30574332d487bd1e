// The class library's open-file dialog, shown through the dialog host
// (the Qt file dialog in the program, a scripted answer in tests).
#pragma once
#include "Component.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
    AnsiString ClassName() const override { return "TOpenDialog"; }

    // Shows the dialog starting from FileName; true with the chosen path in
    // FileName, false (FileName unchanged) when cancelled.
    bool Execute();

    AnsiString Title;
    // "description|pattern|description|pattern..."
    AnsiString Filter;
    // Given to a name chosen without an extension (without the ".").
    AnsiString DefaultExt;
    AnsiString InitialDir;
    AnsiString FileName;
};

enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir };
typedef Set<TOpenOption, ofOverwritePrompt, ofNoChangeDir> TOpenOptions;

// The class library's save-file dialog, through the dialog host: Options
// with ofOverwritePrompt asks before an existing file is chosen.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}
    AnsiString ClassName() const override { return "TSaveDialog"; }

    // Shows the dialog starting from FileName; true with the chosen path in
    // FileName, false (FileName unchanged) when cancelled.
    bool Execute();

    AnsiString Title;
    AnsiString Filter;
    AnsiString DefaultExt;
    AnsiString InitialDir;
    AnsiString FileName;
    TOpenOptions Options;
};
