/*
 * Wraps Qt widgets as the class library's standard controls: label, single-line edit, memo,
 * button, check box, radio button, combo box, list box and group box. Each control keeps a typed
 * pointer to its widget, turns property setters into widget calls, and runs handlers for user
 * changes inside Guard. A programmatic_ counter marks changes that the code itself makes, so
 * widget signals during them raise no OnChange or OnClick; the text setters note changedMeanwhile_
 * and report one change afterwards. The string lists of the memo, combo box and list box mirror
 * the widget's contents in items_, write each change through to the widget, and reread the widget
 * after edits made elsewhere. Text positions and lengths are given as byte offsets in the text
 * with CR LF breaks and are converted to and from Qt character positions.
 */
#include "StdCtrls.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>

#include "FormsUI.h"
#include "WidgetSupport.h"

using namespace vclqt;

namespace {

// Only right and centre alignment are mapped; taLeftJustify and any other value give left
// alignment.
Qt::Alignment horizontalOf(TAlignment a) {
    switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The text of a document with CR LF line breaks, and a position in the
// document as a byte offset in that text.
QString crlfText(const QString& plain) {
    QString r = plain;
    // Every LF becomes CR LF, so "a\nb" (3 characters) becomes "a\r\nb" (4).
    r.replace('\n', QStringLiteral("\r\n"));
    return r;
}

// Measures the text before pos with its breaks written as CR LF. For example, position 2 in "a\nb"
// measures "a\r\n". A position of zero or less gives 0.
int docByteOffset(const QString& plain, int pos) {
    if (pos <= 0) return 0;
    return ByteLength(crlfText(plain.left(pos)));
}

// The inverse of docByteOffset. It walks the characters, adding each one's byte length (an LF
// counts 2 for its CR LF), until byteOffset is reached. An offset that falls inside a break or a
// character lands after it: offset 2 in "a\nb" gives position 2. An offset past the end gives
// plain.size().
int docPosition(const QString& plain, int byteOffset) {
    int bytes = 0;
    int i = 0;
    while (i < plain.size() && bytes < byteOffset) {
        if (plain[i] == '\n') {
            bytes += 2;
            ++i;
            continue;
        }
        // A surrogate pair is measured as one unit, so a character outside the basic plane is
        // never split.
        int step = plain[i].isHighSurrogate() && i + 1 < plain.size() ? 2 : 1;
        bytes += ByteLength(plain.mid(i, step));
        i += step;
    }
    return i;
}

// Lines of a text: split at LF; a text ending with a line break has no
// empty line after it.
std::vector<AnsiString> linesOf(const QString& plain) {
    std::vector<AnsiString> lines;
    // Empty text has no lines, rather than one empty line.
    if (plain.isEmpty()) return lines;
    const QStringList parts = plain.split('\n');
    for (int i = 0; i < parts.size(); ++i) {
        // "a\nb\n" splits into "a", "b" and "" and yields two lines; the empty line in the middle
        // of "a\n\nb" is kept.
        if (i == parts.size() - 1 && parts[i].isEmpty()) break;
        lines.push_back(FromQString(parts[i]));
    }
    return lines;
}

QString toPlain(const AnsiString& text) {
    QString q = ToQString(text);
    // CR LF is replaced before a lone CR. In the other order, "a\r\nb" would end up with two
    // breaks.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace('\r', '\n');
    return q;
}

// Such a string becomes more than one paragraph in a memo's document, so its line mirror has to be
// reread from the document.
bool hasLineBreak(const AnsiString& s) { return s.Pos("\r") || s.Pos("\n"); }

}  // namespace

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner, new QLabel), label_(static_cast<QLabel*>(widget_)) {
    // Plain text format, so markup in a caption is shown as written.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Set before ApplyColor, which turns background filling off while parentColor_ is true.
    parentColor_ = true;
    SetBounds(0, 0, 65, 17);
    ApplyColor();
    updateLabel();
}

// When the focus control is freed, the pointer and the label's buddy are dropped, so the label
// never holds a widget that is being deleted.
void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == focusControl_) {
        focusControl_ = nullptr;
        updateLabel();
    }
}

void TLabel::SetTextBuf(const AnsiString& value) {
    text_ = value;
    updateLabel();
}

// Only with ShowAccelChar and a focus control does the raw text, ampersands included, go to the
// label with a buddy for Qt's mnemonic. Otherwise the buddy is cleared, and the text passes
// through StripAccelerator when ShowAccelChar is set.
void TLabel::updateLabel() {
    QString raw = ToQString(text_);
    if (showAccelChar_ && focusControl_) {
        label_->setText(raw);
        label_->setBuddy(focusControl_->Widget());
    } else {
        label_->setBuddy(nullptr);
        label_->setText(showAccelChar_ ? StripAccelerator(raw) : raw);
    }
    adjustBounds();
}

// Runs only with AutoSize. adjusting_ blocks the re-entry that its own SetBounds would cause
// through BoundsChanged.
void TLabel::adjustBounds() {
    if (!autoSize_ || adjusting_) return;
    QString t = ToQString(text_);
    if (showAccelChar_) t = StripAccelerator(t);
    // Empty text is measured as one space, so an empty auto-sized label keeps the height of one
    // line.
    if (t.isEmpty()) t = QStringLiteral(" ");
    QFontMetrics fm(label_->font());
    QRect r;
    // A wrapped label keeps its width (at least 1 for measuring) and takes its height from the
    // wrapped text; an unwrapped label takes both width and height from its text on one unbounded
    // line.
    if (wordWrap_)
        r = fm.boundingRect(QRect(0, 0, std::max(width_, 1), 100000), Qt::TextWordWrap | horizontalOf(alignment_), t);
    else
        r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, t);
    int w = wordWrap_ ? width_ : r.width();
    int l = left_;
    // A right-justified label keeps its right edge. For example, left 10, width 65 and a text 40
    // wide give left 35.
    if (!wordWrap_ && alignment_ == taRightJustify) l += width_ - w;
    adjusting_ = true;
    SetBounds(l, top_, w, r.height());
    adjusting_ = false;
}

// A wrapped label's height depends on its width, so a new size measures it again.
void TLabel::BoundsChanged(bool sizeChanged) {
    TGraphicControl::BoundsChanged(sizeChanged);
    if (sizeChanged && wordWrap_) adjustBounds();
}

// A new font changes the text's size, so the bounds are measured again.
void TLabel::ApplyFont() {
    TGraphicControl::ApplyFont();
    adjustBounds();
}

void TLabel::ApplyColor() {
    TGraphicControl::ApplyColor();
    // The background is painted only when the label neither takes its parent's colour nor is
    // transparent.
    widget_->setAutoFillBackground(!parentColor_ && !transparent_);
}

void TLabel::SetAutoSize(const bool& v) {
    autoSize_ = v;
    adjustBounds();
}

void TLabel::SetWordWrap(const bool& v) {
    wordWrap_ = v;
    label_->setWordWrap(v);
    adjustBounds();
}

void TLabel::SetFocusControl(TWinControl* const& v) {
    if (v == focusControl_) return;
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = v;
    if (v) v->FreeNotification(this);
    updateLabel();
}

void TLabel::SetTransparent(const bool& v) {
    transparent_ = v;
    ApplyColor();
}

void TLabel::SetAlignment(const TAlignment& v) {
    alignment_ = v;
    // Goes through SetLayout so that the horizontal and vertical alignment reach the widget
    // together.
    SetLayout(layout_);
}

void TLabel::SetLayout(const TTextLayout& v) {
    layout_ = v;
    // tlCenter and tlBottom map to their Qt flags; any other layout aligns to the top.
    Qt::Alignment vert = v == tlCenter ? Qt::AlignVCenter : v == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label_->setAlignment(horizontalOf(alignment_) | vert);
    adjustBounds();
}

void TLabel::SetShowAccelChar(const bool& v) {
    showAccelChar_ = v;
    updateLabel();
}

// ---- TEdit ----

TEdit::TEdit(TComponent* AOwner)
    : TWinControl(AOwner, new QLineEdit), edit_(static_cast<QLineEdit*>(widget_)),
      validator_(new ByteLengthValidator(edit_)) {
    // The validator holds the MaxLength limit; SetMaxLength updates it in place.
    edit_->setValidator(validator_);
    color_ = clWindow;
    SetBounds(0, 0, 121, 21);
    ApplyColor();
    // A change made by a setter is only noted here; the setter reports it once it is done. Only
    // changes made outside the setters run Change, inside Guard.
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] {
        if (programmatic_) {
            changedMeanwhile_ = true;
            return;
        }
        Guard([this] { Change(); });
    });
}

TEdit::~TEdit() { DisconnectWidget(); }

void TEdit::ApplyColor() {
    SetBaseColor(edit_, GetColor());
}

AnsiString TEdit::GetText() const { return FromQString(edit_->text()); }

// changedMeanwhile_ is reset first, so Change runs afterwards only if setText actually produced a
// textChanged. Change is called directly, not through Guard.
void TEdit::SetTextBuf(const AnsiString& value) {
    ++programmatic_;
    changedMeanwhile_ = false;
    edit_->setText(ToQString(value));
    --programmatic_;
    if (changedMeanwhile_) Change();
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

bool TEdit::WidgetEvent(QObject* watched, QEvent* event) {
    // Input method events on the line edit pass their preedit and commit strings to OnComposition.
    // The event then goes on to the base handler in every case.
    if (event->type() == QEvent::InputMethod && watched == edit_ && OnComposition) {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        AnsiString preedit = FromQString(ie->preeditString());
        AnsiString commit = FromQString(ie->commitString());
        Guard([&] { OnComposition(this, preedit, commit); });
    }
    return TWinControl::WidgetEvent(watched, event);
}

void TEdit::SelectAll() { edit_->selectAll(); }

void TEdit::Clear() { SetText(""); }

// Qt's del removes the selected text, or the character to the right of the cursor when nothing is
// selected.
void TEdit::ClearSelection() { edit_->del(); }

void TEdit::CopyToClipboard() { edit_->copy(); }

void TEdit::CutToClipboard() { edit_->cut(); }

void TEdit::PasteFromClipboard() { edit_->paste(); }

void TEdit::Undo() { edit_->undo(); }

void TEdit::SetMaxLength(const int& v) {
    // A negative length is stored as 0.
    maxLength_ = v < 0 ? 0 : v;
    validator_->maxBytes = maxLength_;
}

bool TEdit::GetReadOnly() const { return edit_->isReadOnly(); }

void TEdit::SetReadOnly(const bool& v) { edit_->setReadOnly(v); }

void TEdit::SetPasswordChar(const char& v) {
    passwordChar_ = v;
    // Any nonzero character turns on Qt's password echo, which masks with the style's own
    // character rather than v.
    edit_->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal);
}

int TEdit::GetSelStart() const {
    // Without a selection the cursor position is used; the result is a byte offset in the text.
    int p = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    return ByteOffset(edit_->text(), p);
}

void TEdit::SetSelStart(const int& v) { edit_->setCursorPosition(QtPosition(edit_->text(), v)); }

int TEdit::GetSelLength() const { return edit_->hasSelectedText() ? ByteLength(edit_->selectedText()) : 0; }

void TEdit::SetSelLength(const int& v) {
    QString t = edit_->text();
    int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    // The length in bytes is added to the start's byte offset and mapped back to a position, so
    // the selection always runs forward from start. A negative length selects nothing.
    int end = QtPosition(t, ByteOffset(t, start) + (v < 0 ? 0 : v));
    edit_->setSelection(start, end - start);
}

AnsiString TEdit::GetSelText() const { return FromQString(edit_->selectedText()); }

void TEdit::SetSelText(const AnsiString& v) {
    ++programmatic_;
    changedMeanwhile_ = false;
    // insert replaces the current selection and reports a change the same way as SetTextBuf.
    edit_->insert(ToQString(v));
    --programmatic_;
    if (changedMeanwhile_) Change();
}

bool TEdit::GetModified() const { return edit_->isModified(); }

void TEdit::SetModified(const bool& v) { edit_->setModified(v); }

// ---- TCustomMemo and its lines ----

// The lines of a memo: a mirror of the document's paragraphs, changed
// through the document and re-read after every change by the user.
class TMemoStrings : public TStrings {
public:
    // memo_ is not owned; the memo deletes this list in its destructor.
    explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}
    AnsiString ClassName() const override { return "TMemoStrings"; }

    void Insert(int index, const AnsiString& s) override {
        CheckIndex(index, true);
        QString line = ToQString(s);
        // begin counts the document edits that follow, so end reports them as one Change.
        begin();
        QTextDocument* doc = memo_->doc_;
        QTextCursor c(doc);
        // Empty, or ending with a line break: the last paragraph is empty.
        bool open = doc->lastBlock().length() == 1;
        // Inserting before an existing paragraph, or into the empty last one, puts the line and
        // then a break at that paragraph's start: "a\n" plus Insert(1, "b") gives "a\nb\n".
        // Appending to a text whose last paragraph has text puts the break first: "a" gives
        // "a\nb".
        if (index < GetCount() || open) {
            c.setPosition(doc->findBlockByNumber(index).position());
            c.insertText(line + '\n');
        } else {
            c.movePosition(QTextCursor::End);
            c.insertText('\n' + line);
        }
        items_.insert(items_.begin() + index, Item{s, nullptr});
        // A string with a line break becomes several paragraphs, so the mirror is rebuilt from the
        // document.
        if (hasLineBreak(s)) Reload();
        end();
    }

    void Delete(int index) override {
        CheckIndex(index);
        begin();
        QTextDocument* doc = memo_->doc_;
        QTextBlock b = doc->findBlockByNumber(index);
        QTextBlock next = b.next();
        QTextCursor c(doc);
        c.setPosition(b.position());
        // The paragraph is removed together with the break after it. The last paragraph has no
        // following block, so only its text is removed: "a\nb" becomes "a\n", and linesOf still
        // reads one line.
        c.setPosition(next.isValid() ? next.position() : b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        items_.erase(items_.begin() + index);
        end();
    }

    void Clear() override {
        // Clearing what is already empty returns early and raises no Change.
        if (items_.empty() && memo_->doc_->isEmpty()) return;
        begin();
        QTextCursor c(memo_->doc_);
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        items_.clear();
        end();
    }

    void Put(int index, const AnsiString& s) override {
        CheckIndex(index);
        begin();
        QTextBlock b = memo_->doc_->findBlockByNumber(index);
        QTextCursor c(memo_->doc_);
        c.setPosition(b.position());
        // The selection stops before the paragraph's end, so its break stays and only the text is
        // replaced.
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.insertText(ToQString(s));
        items_[index].s = s;
        if (hasLineBreak(s)) Reload();
        end();
    }

    // Goes through the memo, so CR LF breaks are converted and the mirror is reloaded there.
    void SetText(const AnsiString& text) override { memo_->SetText(text); }

    // Appends lines, then removes lines from the front so that at most keep remain (keep of 0 or
    // less keeps all), as one edit block and one Change. For example, 8 lines plus 4 new ones with
    // keep 10 gives drop 2.
    void AppendAndTrim(const std::vector<AnsiString>& lines, int keep) {
        const size_t total = items_.size() + lines.size();
        const size_t drop = keep > 0 && total > static_cast<size_t>(keep) ? total - static_cast<size_t>(keep) : 0;
        // Nothing to add and nothing to drop: no edit and no Change.
        if (lines.empty() && drop == 0) return;
        begin();
        QTextDocument* doc = memo_->doc_;
        QTextCursor c(doc);
        c.beginEditBlock();
        bool breaks = false;
        // The first paragraph the lines make (the empty last one, or the
        // one after it).
        const int firstNew = doc->lastBlock().length() == 1 ? doc->blockCount() - 1 : doc->blockCount();
        // The new lines are joined with LF and inserted in one call.
        if (!lines.empty()) {
            QString text;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) text += '\n';
                text += ToQString(lines[i]);
                breaks = breaks || hasLineBreak(lines[i]);
            }
            // Empty, or ending with a line break: the last paragraph is empty.
            if (doc->lastBlock().length() == 1) {
                c.setPosition(doc->lastBlock().position());
                c.insertText(text + '\n');
            } else {
                c.movePosition(QTextCursor::End);
                c.insertText('\n' + text);
            }
            for (const AnsiString& l : lines) items_.push_back(Item{l, nullptr});
            // A new line keeps its shaped glyphs once laid out: the view
            // lays it out to place the scroll bar and would shape it again
            // for every paint.
            for (QTextBlock b = doc->findBlockByNumber(firstNew); b.isValid(); b = b.next())
                if (b.layout()) b.layout()->setCacheEnabled(true);
        }
        // Appended strings with breaks make more paragraphs than lines, so drop no longer fits.
        // The mirror is reloaded and the excess is removed one Delete at a time, and each Delete
        // reports its own change.
        if (breaks) {
            // The mirror follows the paragraphs the text now has.
            c.endEditBlock();
            Reload();
            end();
            if (keep > 0)
                while (GetCount() > keep) Delete(0);
            return;
        }
        if (drop > 0) {
            c.setPosition(0);
            // Dropping every line selects the whole document.
            if (drop >= items_.size()) {
                c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            } else {
                // Selects up to the start of paragraph drop, so the first drop lines go with their
                // breaks.
                c.setPosition(doc->findBlockByNumber(static_cast<int>(drop)).position(), QTextCursor::KeepAnchor);
            }
            c.removeSelectedText();
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, items_.size())));
        }
        c.endEditBlock();
        end();
    }

    // Every object attached to a line is lost, because each item is rebuilt with a null object.
    void Reload() {
        std::vector<AnsiString> lines = linesOf(memo_->doc_->toPlainText());
        items_.clear();
        for (AnsiString& l : lines) items_.push_back(Item{std::move(l), nullptr});
    }

protected:
    // Exchange and Move change the mirror first; the document follows.
    void Changed() override {
        // A trailing break in the old text is kept when the mirror has lines, so a memo that ended
        // with a break still does.
        QString text = memo_->doc_->toPlainText();
        bool trailing = text.endsWith('\n');
        QStringList parts;
        for (const Item& it : items_) parts << ToQString(it.s);
        QString joined = parts.join('\n');
        if (trailing && !items_.empty()) joined += '\n';
        begin();
        memo_->doc_->setPlainText(joined);
        end();
    }

private:
    // The counter nests; changedMeanwhile_ is reset so that only edits made from here on are
    // reported.
    void begin() {
        ++memo_->programmatic_;
        memo_->changedMeanwhile_ = false;
    }
    void end() { memo_->endProgrammatic(); }
    TCustomMemo* memo_;
};

namespace {
// Any widget that is not a QPlainTextEdit is taken as a QTextEdit.
QTextDocument* documentOf(QWidget* w) {
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->document();
    return static_cast<QTextEdit*>(w)->document();
}
}  // namespace

TCustomMemo::TCustomMemo(TComponent* AOwner, QWidget* widget)
    : TWinControl(AOwner, widget), Lines(new TMemoStrings(this)), doc_(documentOf(widget)) {
    auto* area = static_cast<QAbstractScrollArea*>(widget);
    // A scroll area's mouse input arrives at its viewport, so the viewport is attached as well.
    AttachWidget(area->viewport());
    color_ = clWindow;
    SetBounds(0, 0, 185, 89);
    ApplyColor();
    SetScrollBars(ssNone);
    applyWrap();
    SetWantTabs(false);
    // Edits by the user reload the mirror before Change runs, so OnChange sees current Lines;
    // edits made by code are only noted.
    QObject::connect(doc_, &QTextDocument::contentsChanged, widget_, [this] {
        if (programmatic_) {
            changedMeanwhile_ = true;
            return;
        }
        static_cast<TMemoStrings*>(Lines)->Reload();
        Guard([this] { Change(); });
    });
}

TCustomMemo::~TCustomMemo() {
    DisconnectWidget();
    // Disconnected before Lines is deleted, so a document change during teardown cannot reload a
    // deleted mirror.
    QObject::disconnect(doc_, &QTextDocument::contentsChanged, widget_, nullptr);
    delete Lines;
}

// Only the outermost end of nested programmatic edits reports, and at most once.
void TCustomMemo::endProgrammatic() {
    if (--programmatic_ > 0) return;
    if (changedMeanwhile_) {
        changedMeanwhile_ = false;
        Change();
    }
}

void TCustomMemo::Change() {
    if (OnChange) OnChange(this);
}

void TCustomMemo::ApplyColor() {
    SetBaseColor(widget_, GetColor());
}

void TCustomMemo::AppendLines(const std::vector<AnsiString>& lines, int keep) {
    static_cast<TMemoStrings*>(Lines)->AppendAndTrim(lines, keep);
}

AnsiString TCustomMemo::GetText() const { return FromQString(crlfText(doc_->toPlainText())); }

void TCustomMemo::SetTextBuf(const AnsiString& value) {
    ++programmatic_;
    changedMeanwhile_ = false;
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_))
        p->setPlainText(toPlain(value));
    else
        static_cast<QTextEdit*>(widget_)->setPlainText(toPlain(value));
    // The mirror is reloaded before endProgrammatic, so an OnChange raised there already sees the
    // new lines.
    static_cast<TMemoStrings*>(Lines)->Reload();
    endProgrammatic();
}

void TCustomMemo::SetScrollBars(const TScrollStyle& v) {
    scrollBars_ = v;
    auto* area = static_cast<QAbstractScrollArea*>(widget_);
    // ssHorizontal, ssVertical and ssBoth force the matching bars on; every bar not chosen is
    // always off, never shown as needed.
    bool h = v == ssHorizontal || v == ssBoth;
    bool vert = v == ssVertical || v == ssBoth;
    area->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::applyWrap() {
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_))
        p->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    else
        static_cast<QTextEdit*>(widget_)->setLineWrapMode(wordWrap_ ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TCustomMemo::SetWordWrap(const bool& v) {
    wordWrap_ = v;
    applyWrap();
}

void TCustomMemo::SetReadOnly(const bool& v) {
    readOnly_ = v;
    // The user edits nothing here, so there is nothing of theirs to undo;
    // without this, every line the program puts in and takes out stays in
    // the document's history (a log that keeps its last lines would grow
    // for as long as it is written to).
    doc_->setUndoRedoEnabled(!v);
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_))
        p->setReadOnly(v);
    else
        static_cast<QTextEdit*>(widget_)->setReadOnly(v);
}

void TCustomMemo::SetWantTabs(const bool& v) {
    wantTabs_ = v;
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_))
        p->setTabChangesFocus(!v);
    else
        static_cast<QTextEdit*>(widget_)->setTabChangesFocus(!v);
}

namespace {
QTextCursor cursorOf(QWidget* w) {
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->textCursor();
    return static_cast<QTextEdit*>(w)->textCursor();
}
void setCursorOf(QWidget* w, const QTextCursor& c) {
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setTextCursor(c);
    else
        static_cast<QTextEdit*>(w)->setTextCursor(c);
}
}  // namespace

int TCustomMemo::GetSelStart() const {
    QTextCursor c = cursorOf(widget_);
    // With no selection, selectionStart is the cursor position. Line breaks count two bytes before
    // the position.
    return docByteOffset(doc_->toPlainText(), c.selectionStart());
}

void TCustomMemo::SetSelStart(const int& v) {
    QTextCursor c = cursorOf(widget_);
    c.setPosition(docPosition(doc_->toPlainText(), v));
    setCursorOf(widget_, c);
}

int TCustomMemo::GetSelLength() const {
    QTextCursor c = cursorOf(widget_);
    QString plain = doc_->toPlainText();
    // Both ends are measured as byte offsets, so each break in the selection counts 2.
    return docByteOffset(plain, c.selectionEnd()) - docByteOffset(plain, c.selectionStart());
}

void TCustomMemo::SetSelLength(const int& v) {
    QTextCursor c = cursorOf(widget_);
    QString plain = doc_->toPlainText();
    int start = c.selectionStart();
    // The selection is anchored at its current start and always runs forward, as in TEdit.
    int end = docPosition(plain, docByteOffset(plain, start) + (v < 0 ? 0 : v));
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setCursorOf(widget_, c);
}

AnsiString TCustomMemo::GetSelText() const {
    QString s = cursorOf(widget_).selectedText();
    // Qt's selected text marks paragraph breaks with U+2029; each becomes CR LF.
    s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return FromQString(s);
}

void TCustomMemo::SetSelText(const AnsiString& v) {
    ++programmatic_;
    changedMeanwhile_ = false;
    QTextCursor c = cursorOf(widget_);
    // Replaces the selection, or inserts at the cursor, and leaves the cursor after the inserted
    // text.
    c.insertText(toPlain(v));
    setCursorOf(widget_, c);
    static_cast<TMemoStrings*>(Lines)->Reload();
    endProgrammatic();
}

bool TCustomMemo::GetModified() const { return doc_->isModified(); }

void TCustomMemo::SetModified(const bool& v) { doc_->setModified(v); }

void TCustomMemo::SelectAll() {
    QTextCursor c = cursorOf(widget_);
    c.select(QTextCursor::Document);
    setCursorOf(widget_, c);
}

void TCustomMemo::Clear() { SetText(""); }

// With no selection this inserts nothing, and no Change is reported.
void TCustomMemo::ClearSelection() { SetSelText(""); }

void TCustomMemo::CopyToClipboard() {
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_)) p->copy();
    else static_cast<QTextEdit*>(widget_)->copy();
}

void TCustomMemo::CutToClipboard() {
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_)) p->cut();
    else static_cast<QTextEdit*>(widget_)->cut();
}

void TCustomMemo::PasteFromClipboard() {
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget_)) p->paste();
    else static_cast<QTextEdit*>(widget_)->paste();
}

// Does nothing useful while read-only, because SetReadOnly turns the document's undo history off.
void TCustomMemo::Undo() { doc_->undo(); }

bool TCustomMemo::WantsKey(WORD Key, TShiftState Shift) const {
    (void)Shift;
    // Return and Tab are claimed only when the memo wants them; every other key is left to the
    // form.
    if (Key == VK_RETURN) return wantReturns_;
    if (Key == VK_TAB) return wantTabs_;
    return false;
}

void TCustomMemo::KeyPress(char& Key) {
    // The base KeyPress runs first, so a key it changes or clears is what gets checked here.
    TWinControl::KeyPress(Key);
    if ((Key == '\r' && !wantReturns_) || (Key == '\t' && !wantTabs_)) Key = 0;
    // A key that would make the text longer than MaxLength is dropped; Backspace always passes.
    // The selected bytes are subtracted because typing replaces them: with MaxLength 10, text of
    // 10 bytes and 2 selected, the key passes.
    if (Key && maxLength_ > 0 && Key != '\b' && GetText().Length() - GetSelLength() >= maxLength_) Key = 0;
}

// TMemo uses the plain text widget; TCustomMemo also accepts a QTextEdit.
TMemo::TMemo(TComponent* AOwner) : TCustomMemo(AOwner, new QPlainTextEdit) {}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton), button_(static_cast<QPushButton*>(widget_)) {
    // Without this, a button that gets focus would become the dialog's default; only the Default
    // property sets it.
    button_->setAutoDefault(false);
    SetBounds(0, 0, 75, 25);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { Guard([this] { Click(); }); });
}

TButton::~TButton() { DisconnectWidget(); }

void TButton::SetTextBuf(const AnsiString& value) {
    text_ = value;
    button_->setText(ToQString(value));
}

void TButton::SetDefault(const bool& v) {
    default_ = v;
    button_->setDefault(v);
}

void TButton::Click() {
    // The button's ModalResult goes to its parent form before the base Click runs.
    if (TForm* form = GetParentForm(this)) form->ModalResult = modalResult_;
    TWinControl::Click();
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox), box_(static_cast<QCheckBox*>(widget_)) {
    parentColor_ = true;
    SetBounds(0, 0, 97, 17);
    ApplyColor();
    // State changes made by SetState are not reported here; SetState calls Click itself.
    QObject::connect(box_, &QCheckBox::stateChanged, box_, [this] {
        if (!programmatic_) Guard([this] { Click(); });
    });
}

TCheckBox::~TCheckBox() { DisconnectWidget(); }

void TCheckBox::SetTextBuf(const AnsiString& value) {
    text_ = value;
    box_->setText(ToQString(value));
}

bool TCheckBox::GetChecked() const { return box_->checkState() == Qt::Checked; }

void TCheckBox::SetChecked(const bool& v) { SetState(v ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckBox::GetState() const {
    switch (box_->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCheckBox::SetState(const TCheckBoxState& v) {
    // Setting the current state does nothing and raises no Click.
    if (v == GetState()) return;
    ++programmatic_;
    // A grayed state needs tristate on, so it is turned on here and stays on.
    if (v == cbGrayed) box_->setTristate(true);
    box_->setCheckState(v == cbChecked ? Qt::Checked : v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    --programmatic_;
    // Code that changes the state also gets Click, called directly rather than through Guard.
    Click();
}

bool TCheckBox::GetAllowGrayed() const { return box_->isTristate(); }

void TCheckBox::SetAllowGrayed(const bool& v) { box_->setTristate(v); }

void TCheckBox::SetAlignment(const TAlignment& v) {
    alignment_ = v;
    // taLeftJustify reverses the layout direction so that the text sits left of the box.
    box_->setLayoutDirection(v == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner)
    : TWinControl(AOwner, new QRadioButton), radio_(static_cast<QRadioButton*>(widget_)) {
    parentColor_ = true;
    SetBounds(0, 0, 113, 17);
    ApplyColor();
    // toggled fires for the button turned off as well; only the one newly checked by the user
    // clicks.
    QObject::connect(radio_, &QRadioButton::toggled, radio_, [this](bool on) {
        if (on && !programmatic_) Guard([this] { Click(); });
    });
}

TRadioButton::~TRadioButton() { DisconnectWidget(); }

void TRadioButton::SetTextBuf(const AnsiString& value) {
    text_ = value;
    radio_->setText(ToQString(value));
}

bool TRadioButton::GetChecked() const { return radio_->isChecked(); }

void TRadioButton::SetChecked(const bool& v) {
    if (v == radio_->isChecked()) return;
    ++programmatic_;
    if (v) {
        radio_->setChecked(true);
    } else {
        // An exclusive button cannot be unchecked on its own in Qt.
        radio_->setAutoExclusive(false);
        radio_->setChecked(false);
        radio_->setAutoExclusive(true);
    }
    --programmatic_;
    // Unchecking from code raises no Click.
    if (v) Click();
}

// ---- Lists of items kept in a combo box or list box ----

namespace {
// The items of a combo box or list box: a mirror of the widget's list that
// keeps each item's object.
class TItemWidgetStrings : public TStrings {
public:
    // A sorted list puts a new string after the equal ones.
    int Add(const AnsiString& s) override {
        if (!sorted()) return TStrings::Add(s);
        int pos = 0;
        while (pos < GetCount() && items_[pos].s.AnsiCompareIC(s) <= 0) ++pos;
        Insert(pos, s);
        return pos;
    }
    // The widget's items, after a change not made through this list.
    void Reload() {
        std::vector<Item> fresh;
        for (int i = 0; i < widgetCount(); ++i) {
            AnsiString s = FromQString(widgetText(i));
            // An object is kept only where the same index still holds the same string. An item
            // inserted earlier shifts the rest, and their objects are lost.
            TObject* o = i < GetCount() && items_[i].s == s ? items_[i].object : nullptr;
            fresh.push_back(Item{s, o});
        }
        items_.swap(fresh);
    }
    void SortItems() {
        // A stable sort, so equal strings keep their order; Changed then writes the order to the
        // widget.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.s.AnsiCompareIC(b.s) < 0; });
        Changed();
    }

protected:
    virtual bool sorted() const = 0;
    virtual int widgetCount() const = 0;
    virtual QString widgetText(int index) const = 0;
};

// Calls reload after each change to the model's items.
void reloadOnModelChanges(QAbstractItemModel* model, QObject* context, const std::function<void()>& reload) {
    // The connections belong to context and end when it is destroyed.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, reload);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, reload);
    QObject::connect(model, &QAbstractItemModel::dataChanged, context, reload);
    QObject::connect(model, &QAbstractItemModel::modelReset, context, reload);
}
}  // namespace

class TComboBoxStrings : public TItemWidgetStrings {
public:
    explicit TComboBoxStrings(TComboBox* box) : box_(box) {}
    AnsiString ClassName() const override { return "TComboBoxStrings"; }

    void Insert(int index, const AnsiString& s) override {
        CheckIndex(index, true);
        // The counter stops the model's signals from reloading the mirror halfway through a
        // change.
        ++box_->programmatic_;
        box_->combo_->insertItem(index, ToQString(s));
        --box_->programmatic_;
        items_.insert(items_.begin() + index, Item{s, nullptr});
    }
    void Delete(int index) override {
        CheckIndex(index);
        ++box_->programmatic_;
        box_->combo_->removeItem(index);
        --box_->programmatic_;
        items_.erase(items_.begin() + index);
    }
    void Clear() override {
        ++box_->programmatic_;
        box_->combo_->clear();
        // An editable combo keeps its edit text after clear, so the text is emptied as well.
        if (box_->combo_->isEditable()) box_->combo_->setEditText(QString());
        --box_->programmatic_;
        items_.clear();
    }
    void Put(int index, const AnsiString& s) override {
        CheckIndex(index);
        ++box_->programmatic_;
        box_->combo_->setItemText(index, ToQString(s));
        --box_->programmatic_;
        items_[index].s = s;
    }

protected:
    bool sorted() const override { return box_->sorted_; }
    int widgetCount() const override { return box_->combo_->count(); }
    QString widgetText(int index) const override { return box_->combo_->itemText(index); }
    void Changed() override {
        QComboBox* c = box_->combo_;
        ++box_->programmatic_;
        // The index and the edit text are saved because clear and addItem replace them. An index
        // that is now past the end becomes -1.
        int index = c->currentIndex();
        QString text = c->currentText();
        c->clear();
        for (const Item& it : items_) c->addItem(ToQString(it.s));
        c->setCurrentIndex(index < c->count() ? index : -1);
        if (c->isEditable()) c->setEditText(text);
        --box_->programmatic_;
    }

private:
    TComboBox* box_;
};

class TListBoxStrings : public TItemWidgetStrings {
public:
    explicit TListBoxStrings(TListBox* box) : box_(box) {}
    AnsiString ClassName() const override { return "TListBoxStrings"; }

    void Insert(int index, const AnsiString& s) override {
        CheckIndex(index, true);
        ++box_->programmatic_;
        box_->list_->insertItem(index, ToQString(s));
        --box_->programmatic_;
        items_.insert(items_.begin() + index, Item{s, nullptr});
    }
    void Delete(int index) override {
        CheckIndex(index);
        ++box_->programmatic_;
        // takeItem hands the item over, so it is deleted here.
        delete box_->list_->takeItem(index);
        --box_->programmatic_;
        items_.erase(items_.begin() + index);
    }
    void Clear() override {
        ++box_->programmatic_;
        box_->list_->clear();
        --box_->programmatic_;
        items_.clear();
    }
    void Put(int index, const AnsiString& s) override {
        CheckIndex(index);
        ++box_->programmatic_;
        box_->list_->item(index)->setText(ToQString(s));
        --box_->programmatic_;
        items_[index].s = s;
    }

protected:
    bool sorted() const override { return box_->sorted_; }
    int widgetCount() const override { return box_->list_->count(); }
    QString widgetText(int index) const override { return box_->list_->item(index)->text(); }
    // After Exchange or Move: the widget takes the mirror's order; each
    // item keeps its selection.
    void Changed() override {
        QListWidget* l = box_->list_;
        ++box_->programmatic_;
        // Each item keeps its selection, and a check-list item its box and
        // check (given before it joins the list: no change is reported).
        struct Old {
            QString text;
            bool selected;
            Qt::ItemFlags flags;
            QVariant check;
        };
        std::vector<Old> old;
        for (int i = 0; i < l->count(); ++i) {
            QListWidgetItem* item = l->item(i);
            old.push_back(Old{item->text(), item->isSelected(), item->flags(), item->data(Qt::CheckStateRole)});
        }
        l->clear();
        for (const Item& it : items_) {
            QListWidgetItem* item = new QListWidgetItem(ToQString(it.s));
            Old* match = nullptr;
            for (auto& o : old)
                if (o.text == item->text()) {
                    match = &o;
                    break;
                }
            // Flags and check state are copied only from items that had a check state.
            if (match && match->check.isValid()) {
                item->setFlags(match->flags);
                item->setData(Qt::CheckStateRole, match->check);
            }
            l->addItem(item);
            if (match) {
                item->setSelected(match->selected);
                // The used old item's text is set to U+FFFF, so a duplicate string matches the
                // next old item with that text.
                match->text = QString(QChar(0xFFFF));
            }
        }
        --box_->programmatic_;
    }

private:
    TListBox* box_;
};

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox), Items(new TComboBoxStrings(this)), combo_(static_cast<QComboBox*>(widget_)) {
    // Starts editable. Enter adds no item and no completer fills in text, so the item list changes
    // only through Items.
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setCompleter(nullptr);
    attachEdit();
    color_ = clWindow;
    SetBounds(0, 0, 145, 21);
    ApplyColor();
    // A choice by the user runs Click and then Select.
    QObject::connect(combo_, qOverload<int>(&QComboBox::activated), combo_, [this](int) {
        Guard([this] {
            Click();
            Select();
        });
    });
    reloadOnModelChanges(combo_->model(), combo_, [this] {
        // Model changes not made through Items reload the mirror.
        if (!programmatic_) static_cast<TComboBoxStrings*>(Items)->Reload();
    });
}

TComboBox::~TComboBox() {
    DisconnectWidget();
    // The model's signals are cut before Items is deleted, so a late signal cannot reach a deleted
    // mirror.
    QObject::disconnect(combo_->model(), nullptr, combo_, nullptr);
    delete Items;
}

void TComboBox::attachEdit() {
    QLineEdit* edit = combo_->lineEdit();
    // A non-editable combo has no line edit, and nothing is attached.
    if (!edit) return;
    AttachWidget(edit);
    // Each new line edit gets its own validator, set to the current MaxLength.
    validator_ = new ByteLengthValidator(edit);
    validator_->maxBytes = maxLength_;
    edit->setValidator(validator_);
    // textEdited comes only from typing, not from setEditText, so text set by code raises no
    // Change.
    QObject::connect(edit, &QLineEdit::textEdited, combo_, [this] {
        if (!programmatic_) Guard([this] { Change(); });
    });
}

void TComboBox::ApplyColor() {
    SetBaseColor(combo_, GetColor());
}

AnsiString TComboBox::GetText() const {
    if (combo_->isEditable()) return FromQString(combo_->lineEdit()->text());
    return FromQString(combo_->currentText());
}

void TComboBox::SetTextBuf(const AnsiString& value) {
    ++programmatic_;
    if (combo_->isEditable()) {
        combo_->setEditText(ToQString(value));
    } else {
        // A non-editable combo selects the item equal to value, or no item when IndexOf finds
        // none. No Change is raised.
        combo_->setCurrentIndex(Items->IndexOf(value));
    }
    --programmatic_;
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TComboBox::Select() {
    // Without an OnSelect handler, a selection is reported as OnChange.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TComboBox::Clear() {
    Items->Clear();
    ++programmatic_;
    combo_->setCurrentIndex(-1);
    if (combo_->isEditable()) combo_->setEditText(QString());
    --programmatic_;
}

void TComboBox::SelectAll() {
    if (combo_->isEditable()) combo_->lineEdit()->selectAll();
}

int TComboBox::GetItemIndex() const {
    int i = combo_->currentIndex();
    // When an editable combo's text no longer matches its current item, no item counts as chosen.
    if (i >= 0 && combo_->isEditable() && combo_->lineEdit()->text() != combo_->itemText(i)) return -1;
    return i;
}

void TComboBox::SetItemIndex(const int& v) {
    ++programmatic_;
    // An index out of range selects nothing; the edit text is cleared only for a negative index.
    combo_->setCurrentIndex(v >= 0 && v < combo_->count() ? v : -1);
    if (v < 0 && combo_->isEditable()) combo_->setEditText(QString());
    --programmatic_;
}

void TComboBox::SetStyle(const TComboBoxStyle& v) {
    if (v == style_) return;
    style_ = v;
    // csDropDownList is the only non-editable style, so a change between the other styles stops
    // here.
    bool editable = v != csDropDownList;
    if (editable == combo_->isEditable()) return;
    ++programmatic_;
    combo_->setEditable(editable);
    if (editable) {
        combo_->setInsertPolicy(QComboBox::NoInsert);
        combo_->setCompleter(nullptr);
        attachEdit();
    } else {
        // The line edit goes away with editing, and so does its validator; clearing the pointer
        // keeps SetMaxLength from reaching it.
        validator_ = nullptr;
    }
    --programmatic_;
}

// True only while the popup view exists and is shown.
bool TComboBox::GetDroppedDown() const { return combo_->view() && combo_->view()->isVisible(); }

void TComboBox::SetDroppedDown(const bool& v) {
    if (v)
        combo_->showPopup();
    else
        combo_->hidePopup();
}

void TComboBox::SetSorted(const bool& v) {
    if (v == sorted_) return;
    sorted_ = v;
    // Turning sorting on sorts the items already there; turning it off keeps their order.
    if (v) static_cast<TComboBoxStrings*>(Items)->SortItems();
}

int TComboBox::GetDropDownCount() const { return combo_->maxVisibleItems(); }

void TComboBox::SetDropDownCount(const int& v) { combo_->setMaxVisibleItems(v); }

void TComboBox::SetMaxLength(const int& v) {
    maxLength_ = v < 0 ? 0 : v;
    if (validator_) validator_->maxBytes = maxLength_;
}

bool TComboBox::WantsKey(WORD Key, TShiftState Shift) const {
    (void)Shift;
    // Return and Escape go to the combo only while its list is open; otherwise they are not
    // claimed.
    return (Key == VK_RETURN || Key == VK_ESCAPE) && GetDroppedDown();
}

// ---- TListBox ----

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, new QListWidget), Items(new TListBoxStrings(this)), list_(static_cast<QListWidget*>(widget_)) {
    // Mouse input of a list widget arrives at its viewport, so the viewport is attached as well.
    AttachWidget(list_->viewport());
    applySelectionMode();
    color_ = clWindow;
    SetBounds(0, 0, 121, 97);
    ApplyColor();
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] {
        // Only selection changes made by the user click.
        if (!programmatic_) Guard([this] { Click(); });
    });
    reloadOnModelChanges(list_->model(), list_, [this] {
        if (!programmatic_) static_cast<TListBoxStrings*>(Items)->Reload();
    });
}

TListBox::~TListBox() {
    DisconnectWidget();
    QObject::disconnect(list_->model(), nullptr, list_, nullptr);
    delete Items;
}

void TListBox::ApplyColor() {
    SetBaseColor(list_, GetColor());
}

void TListBox::applySelectionMode() {
    // No MultiSelect gives single selection, MultiSelect with ExtendedSelect gives Qt's extended
    // mode, and MultiSelect alone toggles each item on click.
    list_->setSelectionMode(!multiSelect_      ? QAbstractItemView::SingleSelection
                            : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::MultiSelection);
}

void TListBox::SetMultiSelect(const bool& v) {
    multiSelect_ = v;
    // The counter hides any selection change that the new mode causes.
    ++programmatic_;
    applySelectionMode();
    --programmatic_;
}

void TListBox::SetExtendedSelect(const bool& v) {
    extendedSelect_ = v;
    applySelectionMode();
}

void TListBox::Clear() { Items->Clear(); }

void TListBox::ClearSelection() {
    ++programmatic_;
    list_->clearSelection();
    --programmatic_;
}

void TListBox::SelectAll() {
    // Selects nothing unless MultiSelect is on.
    if (!multiSelect_) return;
    ++programmatic_;
    list_->selectAll();
    --programmatic_;
}

int TListBox::GetItemIndex() const {
    // With MultiSelect this is the current row, which may be unselected; otherwise it is the
    // selected row, or -1.
    if (multiSelect_) return list_->currentRow();
    QList<QListWidgetItem*> sel = list_->selectedItems();
    return sel.isEmpty() ? -1 : list_->row(sel.first());
}

void TListBox::SetItemIndex(const int& v) {
    ++programmatic_;
    int row = v >= 0 && v < list_->count() ? v : -1;
    if (multiSelect_) {
        // With MultiSelect, only the current row moves and the selection stays as it was.
        list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    } else if (row < 0) {
        list_->clearSelection();
        list_->setCurrentRow(-1);
    } else {
        list_->setCurrentRow(row);
    }
    --programmatic_;
}

int TListBox::GetSelCount() const {
    // -1 without MultiSelect, not the number of selected items.
    if (!multiSelect_) return -1;
    return static_cast<int>(list_->selectedItems().size());
}

bool TListBox::GetSelected(int index) const {
    QListWidgetItem* it = list_->item(index);
    // A row with no item throws, so an index out of range is reported rather than read.
    if (!it) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return it->isSelected();
}

void TListBox::SetSelected(int index, bool value) {
    QListWidgetItem* it = list_->item(index);
    if (!it) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    ++programmatic_;
    // In single selection, selecting an item moves the current row to it; deselecting only clears
    // that item.
    if (!multiSelect_ && value) list_->setCurrentRow(index);
    else it->setSelected(value);
    --programmatic_;
}

void TListBox::SetSorted(const bool& v) {
    if (v == sorted_) return;
    sorted_ = v;
    if (v) static_cast<TListBoxStrings*>(Items)->SortItems();
}

int TListBox::GetTopIndex() const {
    // The item under the viewport's point (1, 1) is the top visible one; an empty list gives 0.
    QListWidgetItem* it = list_->itemAt(QPoint(1, 1));
    return it ? list_->row(it) : 0;
}

void TListBox::SetTopIndex(const int& v) {
    // An index with no item leaves the scroll position as it is.
    if (QListWidgetItem* it = list_->item(v)) list_->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
    // Pos is in the list's coordinates and is mapped into the viewport, where items are placed.
    QPoint p = list_->viewport()->mapFrom(list_, QPoint(Pos.x, Pos.y));
    if (QListWidgetItem* it = list_->itemAt(p)) return list_->row(it);
    // Below the last item, Existing gives -1; otherwise the result is Count, the position after
    // the last item.
    return Existing ? -1 : list_->count();
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner, new QGroupBox), box_(static_cast<QGroupBox*>(widget_)) {
    // A group box takes neither tab stops nor focus.
    tabStop_ = false;
    box_->setFocusPolicy(Qt::NoFocus);
    parentColor_ = true;
    SetBounds(0, 0, 185, 105);
    ApplyColor();
}

void TGroupBox::SetTextBuf(const AnsiString& value) {
    text_ = value;
    box_->setTitle(ToQString(value));
}

// The title's height is taken off the top, then 2 pixels off every side. With font height 13, the
// rect (0, 0, 185, 105) becomes (2, 15, 183, 103).
void TGroupBox::AdjustClientRect(TRect& rect) const {
    QFontMetrics fm(box_->font());
    rect.Top += fm.height();
    rect.Left += 2;
    rect.Top += 2;
    rect.Right -= 2;
    rect.Bottom -= 2;
}

TButton* NewButton(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                   int left, int top, int width, int height) {
    return NewCaptioned<TButton>(owner, parent, name, caption, left, top, width, height);
}

TLabel* NewLabel(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                 int left, int top) {
    // The label keeps its default size, which AutoSize can change; Parent is set last, after name,
    // caption and position.
    auto* l = new TLabel(owner);
    l->Name = name;
    l->Caption = caption;
    l->Left = left;
    l->Top = top;
    l->Parent = parent;
    return l;
}

TEdit* NewEdit(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width,
               int height) {
    // The bounds are set before Parent, so the edit joins its parent with its final size.
    auto* e = new TEdit(owner);
    e->Name = name;
    e->SetBounds(left, top, width, height);
    e->Parent = parent;
    return e;
}

TCheckBox* NewCheckBox(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                       int left, int top, int width, int height) {
    return NewCaptioned<TCheckBox>(owner, parent, name, caption, left, top, width, height);
}
