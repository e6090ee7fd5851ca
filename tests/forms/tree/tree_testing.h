// Helpers of the tree tests: a tree that records its events and can veto
// them, and short ways to build and read trees.
#pragma once

#include <string>
#include <vector>

#include "forms/tree/treectrl.h"

namespace treetest {

// One event the tree fired: its name and node id (-1 for none).
struct Fired {
    std::string name;
    int32_t node;
    bool operator==(const Fired& o) const { return name == o.name && node == o.node; }
};

class RecordingTree : public CTreeCtrl {
public:
    std::vector<Fired> fired;
    // Events (by name) answered with a veto, optionally only for one node.
    std::vector<Fired> vetoes;

    bool Answer(const char* name, CTreeNode* node)
    {
        const int32_t id = node ? node->GetId() : -1;
        fired.push_back({name, id});
        for (const Fired& v : vetoes)
            if (v.name == name && (v.node == 0 || v.node == id))
                return false;
        return true;
    }
    bool OnNodeClick(CTreeNode* node, bool, CEvalValue*) override { return Answer("click", node); }
    bool OnNodeDblClick(CTreeNode* node, bool, CEvalValue*) override { return Answer("dblclick", node); }
    bool OnInteractiveChange(CEvalValue*) override { return Answer("change", nullptr); }
    bool OnItemExpanding(CTreeNode* node, CEvalValue*) override { return Answer("expanding", node); }
    bool OnItemExpanded(CTreeNode* node, CEvalValue*) override { return Answer("expanded", node); }
    bool OnItemCollapsing(CTreeNode* node, CEvalValue*) override { return Answer("collapsing", node); }
    bool OnItemCollapsed(CTreeNode* node, CEvalValue*) override { return Answer("collapsed", node); }
    bool OnItemMark(CTreeNode* node, CEvalValue*) override { return Answer("mark", node); }
    bool OnItemWhen(CTreeNode* node, int32_t, CEvalValue*) override { return Answer("when", node); }
    bool OnItemValid(CTreeNode* node, int32_t, const char* text, CEvalValue*) override
    {
        lastValidText = text ? text : "";
        return Answer("valid", node);
    }
    std::string lastValidText;
};

inline std::string Text(const CString& s)
{
    return s.GetText();
}

// The first-column texts of the shown rows, joined by spaces.
inline std::string Rows(CTreeCtrl& tree)
{
    std::string out;
    for (int32_t i = 1; i < tree.GetRowCount(); ++i) {
        if (!out.empty())
            out += ' ';
        out += tree.GetRowEntry(i).node->GetColumnText(0).GetText();
    }
    return out;
}

// The texts of a node's children in order, joined by spaces.
inline std::string Children(CTreeNode* node)
{
    std::string out;
    for (int32_t i = 0; node && i < node->GetChildCount(); ++i) {
        if (!out.empty())
            out += ' ';
        out += node->GetChild(i)->GetColumnText(0).GetText();
    }
    return out;
}

inline int32_t Add(CTreeCtrl& tree, int32_t parent, const char* text, int32_t key = 0, const char* param = "")
{
    return tree.AddNode(parent, text, key, param, -1, true, false);
}

// Two columns of those widths under a header 20 pixels high.
inline void TwoColumnsUnderAHeader(CTreeCtrl& tree, int32_t first, int32_t second)
{
    tree.SetColumnCount(2);
    tree.SetColumnWidth(0, first);
    tree.SetColumnWidth(1, second);
    tree.m_headerHeight = 20;
    tree.RebuildRows(true);
}

}  // namespace treetest
