// Helpers of the tree view tests: a tree's outline as text, nodes found by
// caption, mouse drags from node to node.
#pragma once
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <string>

#include "TreeViews.h"

// "A(B C(D)) E": each level's nodes in order, children in brackets.
inline std::string Outline(TTreeNode* first) {
    std::string s;
    for (TTreeNode* n = first; n; n = n->getNextSibling()) {
        if (!s.empty()) s += " ";
        s += n->Text.std();
        if (n->Count > 0) s += "(" + Outline(n->getFirstChild()) + ")";
    }
    return s;
}

// The first node of the tree with that caption, or null.
inline TTreeNode* FindNode(TTreeView* tree, const char* text) {
    for (int i = 0; i < tree->Items->Count; ++i)
        if (tree->Items->Item[i]->Text == text) return tree->Items->Item[i];
    return nullptr;
}

// The middle of a node's caption, in its tree's client coordinates.
inline QPoint NodeCentre(TTreeNode* node) {
    TRect r = node->DisplayRect(true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// A mouse event as the tree's viewport gets it, with the left button;
// pos in the tree's client coordinates.
inline void TreeMouse(TTreeView* tree, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QWidget* vp = static_cast<QTreeWidget*>(tree->Widget())->viewport();
    QPoint p = vp->mapFrom(tree->Widget(), pos);
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &e);
}

// A drag with the mouse from one node to a node of a tree (the same one or
// another), all events going to the source as the mouse grab has it.
inline void DragNode(TTreeNode* from, TTreeNode* to) {
    TTreeView* source = from->TreeView;
    QPoint a = NodeCentre(from);
    QPoint b = source->Widget()->mapFromGlobal(to->TreeView->Widget()->mapToGlobal(NodeCentre(to)));
    TreeMouse(source, QEvent::MouseButtonPress, a, Qt::LeftButton);
    TreeMouse(source, QEvent::MouseMove, a + QPoint(12, 0), Qt::LeftButton);
    TreeMouse(source, QEvent::MouseMove, b, Qt::LeftButton);
    TreeMouse(source, QEvent::MouseButtonRelease, b, Qt::NoButton);
}
