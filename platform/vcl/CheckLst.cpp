/*
 * Adds check boxes to the list box's Qt list widget. A rowsInserted handler makes each new item
 * checkable, and unchecked unless it already has a check state. An itemChanged handler turns item
 * changes into OnClickCheck. The setting_ counter marks changes made in code: the insert handler
 * and SetChecked raise it around their writes, and the itemChanged handler ignores anything while
 * it is nonzero.
 */
#include "CheckLst.h"

#include <QAbstractItemModel>
#include <QListWidget>

#include "Exceptions.h"

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) {
    QListWidget* list = view();
    // Every item the list gets, however it gets it, carries an unchecked box.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [this](const QModelIndex&, int first, int last) {
                         QListWidget* l = view();
                         ++setting_;
                         for (int i = first; i <= last; ++i) {
                             QListWidgetItem* it = l->item(i);
                             if (!it) continue;
                             it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
                             // An item inserted with a check state already set keeps that state.
                             if (!it->data(Qt::CheckStateRole).isValid()) it->setCheckState(Qt::Unchecked);
                         }
                         --setting_;
                     });
    QObject::connect(list, &QListWidget::itemChanged, list, [this](QListWidgetItem*) {
        // Writes bracketed by setting_ are ignored, and any other item change fires OnClickCheck.
        if (setting_) return;
        Guard([this] {
            if (OnClickCheck) OnClickCheck(this);
        });
    });
}

QListWidget* TCheckListBox::view() const { return static_cast<QListWidget*>(Widget()); }

bool TCheckListBox::GetChecked(int index) const {
    QListWidgetItem* it = view()->item(index);
    // Indexes are 0-based. item returns null outside 0..count-1, and that becomes EListError.
    if (!it) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool value) {
    QListWidgetItem* it = view()->item(index);
    if (!it) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    // Raising setting_ keeps this change from firing OnClickCheck.
    ++setting_;
    it->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    --setting_;
}
