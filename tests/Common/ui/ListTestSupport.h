// Helpers of the list controller tests: a private registry folder, a shown
// form with a report list, mouse clicks on the list's widgets.
#pragma once
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>
#include <cstdlib>
#include <string>
#include <vector>

#include "FormsUI.h"
#include "ListViews.h"
#include "TestSupport.h"
#include "UiSupport.h"

// Points the registry at a temporary folder while it lives.
class RegistryFolder {
public:
    // The environment variable names the temporary folder's path for as long as this object lives.
    RegistryFolder() { env_.Set("CORVANE_REGISTRY_DIR", dir_.path()); }
    const std::string& path() const { return dir_.path(); }

private:
    // env_ is declared after dir_, so it is built once the folder exists and destroyed before the
    // folder is.
    TempDir dir_;
    ScopedEnv env_;
};

// A shown form holding one report list, "LVTest".
class ListForm {
public:
    // The list is created with the form as its owner and parent, and the destructor deletes only
    // the form. Showing the form and making it the active window lets the sent mouse and key
    // events reach it as a user's would.
    ListForm() : form(new TForm(nullptr)) {
        form->ClientWidth = 500;
        form->ClientHeight = 300;
        list = new TListView(form);
        list->Name = "LVTest";
        list->Parent = form;
        list->SetBounds(8, 8, 480, 280);
        list->ViewStyle = vsReport;
        form->Show();
        QApplication::setActiveWindow(form->Widget());
    }
    ~ListForm() { delete form; }
    // Copying is blocked because two copies would each delete the same form.
    ListForm(const ListForm&) = delete;
    ListForm& operator=(const ListForm&) = delete;

    // Appends an item with its caption and its sub-items in column order, and returns it for
    // further changes.
    TListItem* add(const char* caption, std::vector<const char*> subs = {}) {
        TListItem* item = list->Items->Add();
        item->Caption = caption;
        for (const char* s : subs) item->SubItems->Add(s);
        return item;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> r;
        for (int i = 0; i < list->Items->Count; ++i) r.push_back(list->Items->Item[i]->Caption.std());
        return r;
    }
    QTreeView* view() const { return list->View(); }
    // Gives the centre of a cell in the view's viewport coordinates, which is what ClickAt needs
    // when aimed at view()->viewport().
    QPoint cell(int row, int col = 0) const {
        return view()->visualRect(view()->model()->index(row, col)).center();
    }

    TForm* form;
    TListView* list;
};

// The event carries both the local position and the global one from mapToGlobal, and sendEvent
// delivers it at once, without passing through the event queue.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// As with real events, the press reports the left button as held and the release reports no button
// held.
inline void ClickAt(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, mods);
    SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, mods);
}

// Sends the sequence a real double click produces: press, release, double-click, release.
inline void DoubleClickAt(QWidget* w, QPoint pos) {
    ClickAt(w, pos);
    SendMouse(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// A click on the header of a list's column.
inline void ClickHeader(TListView* list, int column) {
    // Clicks the middle of the column's section, at half the header's height, on the header's
    // viewport.
    QHeaderView* header = list->View()->header();
    ClickAt(header->viewport(),
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}
