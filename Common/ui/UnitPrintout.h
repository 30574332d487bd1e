// TPrintout: prints a plain text as lines on the printer the user picks in
// the print dialog. One object per print job:
//
//     TPrintout* printout = new TPrintout(this);
//     printout->PrintLines(Subject, Body, 200, 200);
//     delete printout;
//
// The print dialog goes through the dialog host (tests answer it, and may
// have the job written into a PDF file instead of a printer).
#pragma once
#include <memory>

#include "Component.h"

class QPrinter;

class TPrintout : public TComponent {
public:
    explicit TPrintout(TComponent* AOwner);
    ~TPrintout() override;
    AnsiString ClassName() const override { return "TPrintout"; }

    // Prints Text (lines split at CR LF, CR or LF) with the title as the
    // document's name. Left and Top are margins in printer pixels; the top
    // margin is kept at the bottom of every page too, so every line lands
    // inside the printable area. Copies and collation are the dialog's; a
    // cancelled dialog prints nothing.
    void PrintLines(const AnsiString& Title, const AnsiString& Text, int Left, int Top);

    // The printer of this job (its settings are what the print dialog left).
    QPrinter* Printer() const { return printer_.get(); }

    // Lines that fit on a page of the given height in pixels, one line being
    // lineHeight high, with the top margin above and below: at least 1.
    static int LinesPerPage(int pageHeight, int lineHeight, int top);
    // Pages in print order: first..last, each copies times; collated prints
    // the whole range once per copy, otherwise each page copies times in a row.
    static std::vector<int> PageOrder(int first, int last, int copies, bool collate);

private:
    std::unique_ptr<QPrinter> printer_;
};
