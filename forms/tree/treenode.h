// The records of the tree control: a node with its per-column items,
// images and formats, the column record and the cell format. A node owns
// its children, items and own column records; the tree (treectrl.h) owns
// the root and header nodes, the column table and the lookup maps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"
#include "ui/framework/colorset.h"
#include "ui/framework/fontinfo.h"

class CTreeCtrl;

// Border widths and colours of a cell; -1 is none. Sides in the order
// left, right, top, bottom.
struct CTreeBorders {
    int32_t width[4] = {-1, -1, -1, -1};
    int32_t color[4] = {-1, -1, -1, -1};
};

// Side flags of the border setters.
inline constexpr uint32_t kTreeBorderLeft = 0x01;
inline constexpr uint32_t kTreeBorderTop = 0x02;
inline constexpr uint32_t kTreeBorderRight = 0x04;
inline constexpr uint32_t kTreeBorderBottom = 0x08;

// The format of a cell; parts that are null inherit.
struct CTreeFormat {
    CTreeFormat() = default;
    CTreeFormat(const CTreeFormat& other) { CopyFrom(other); }
    CTreeFormat& operator=(const CTreeFormat& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    void CopyFrom(const CTreeFormat& other);
    void SetFont(const CGFontInfo& font);
    void SetColors(const CGColorSet& colors);
    CGFontInfo& Font();
    CGColorSet& Colors();
    CTreeBorders& Borders();

    std::unique_ptr<CGFontInfo> font;
    std::unique_ptr<CGColorSet> colors;
    std::unique_ptr<CTreeBorders> borders;
    int32_t alignment = 1;
    int32_t textFormat = 0;  // text-drawing flags; DT_WORDBREAK allows several lines
};

// A column record: its format (made on first use) and whether the
// in-place editor may open on it.
struct CTreeColumn {
    CTreeColumn() = default;
    CTreeColumn(const CTreeColumn& other) { *this = other; }
    CTreeColumn& operator=(const CTreeColumn& other)
    {
        if (this != &other) {
            format.reset(other.format ? new CTreeFormat(*other.format) : nullptr);
            editable = other.editable;
        }
        return *this;
    }
    CTreeColumn(CTreeColumn&&) = default;
    CTreeColumn& operator=(CTreeColumn&&) = default;
    CTreeFormat& Format();

    std::unique_ptr<CTreeFormat> format;
    bool editable = false;
};

// Image slots of a cell, -1 each for none.
struct CTreeNodeImages {
    int32_t collapsed = -1;
    int32_t expanded = -1;
    int32_t inactiveCollapsed = -1;
    int32_t inactiveExpanded = -1;
    int32_t selected = -1;
    bool Any() const
    {
        return collapsed >= 0 || expanded >= 0 || inactiveCollapsed >= 0 || inactiveExpanded >= 0 || selected >= 0;
    }
};

// Flags of the image setter.
inline constexpr uint32_t kTreeImageCollapsed = 0x01;
inline constexpr uint32_t kTreeImageInactiveCollapsed = 0x02;
inline constexpr uint32_t kTreeImageExpanded = 0x04;
inline constexpr uint32_t kTreeImageInactiveExpanded = 0x08;
inline constexpr uint32_t kTreeImageSelected = 0x10;

// One cell of a node: text, images and what measuring and painting found.
struct CTreeNodeItem {
    CTreeNodeItem() = default;
    CTreeNodeItem(const CTreeNodeItem& other) { *this = other; }
    CTreeNodeItem& operator=(const CTreeNodeItem& other)
    {
        if (this != &other) {
            text = other.text;
            images.reset(other.images ? new CTreeNodeImages(*other.images) : nullptr);
            textRect = other.textRect;
            imageRect = other.imageRect;
            textWidth = other.textWidth;
            textHeight = other.textHeight;
        }
        return *this;
    }
    CTreeNodeItem(CTreeNodeItem&&) = default;
    CTreeNodeItem& operator=(CTreeNodeItem&&) = default;
    CTreeNodeImages& Images();

    CString text;
    std::unique_ptr<CTreeNodeImages> images;
    RECT textRect{};
    RECT imageRect{};
    int32_t textWidth = 0;
    int32_t textHeight = 0;
};

// Font setter flags.
inline constexpr uint32_t kTreeFontFace = 0x01;
inline constexpr uint32_t kTreeFontSize = 0x02;
inline constexpr uint32_t kTreeFontBold = 0x04;
inline constexpr uint32_t kTreeFontItalic = 0x08;
inline constexpr uint32_t kTreeFontCharSet = 0x10;
inline constexpr uint32_t kTreeFontUnderline = 0x20;
inline constexpr uint32_t kTreeFontStrikeOut = 0x40;

// Values of the font setters: the flags say which apply.
struct CTreeFontValues {
    const char* face = nullptr;
    int32_t points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int32_t charSet = 0;
};
// Colour setter flags.
inline constexpr uint32_t kTreeColorText = 0x01;
inline constexpr uint32_t kTreeColorBack = 0x02;
inline constexpr uint32_t kTreeColorSelectionBack = 0x04;

void ApplyTreeFont(CTreeFormat& format, uint32_t flags, const CTreeFontValues& values);
void ApplyTreeColor(CTreeFormat& format, uint32_t flags, int32_t color);
void ApplyTreeBorder(CTreeFormat& format, uint32_t flags, int32_t value, bool colour);
// The side of the first flag present (order left, right, top, bottom); 0
// without border record.
int32_t ReadTreeBorder(const CTreeFormat* format, uint32_t flags, bool colour);

class CTreeNode {
public:
    static constexpr uint32_t kHeightMask = 0xFFFF;
    static constexpr uint32_t kInactive = 0x40000;
    static constexpr uint32_t kCollapsed = 0x80000;
    static constexpr uint32_t kExpanded = 0x100000;
    static constexpr uint32_t kMarked = 0x200000;
    static constexpr uint32_t kLastChild = 0xFF000000;

    // A node of the tree with an id from the process-wide counter (the
    // root and header nodes pass false and keep id 0).
    CTreeNode(CTreeCtrl* tree, bool takeId);
    ~CTreeNode();
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    // The last id handed out by the counter.
    static int32_t LastIssuedId();

    int32_t GetId() const { return m_id; }
    int32_t GetKey() const { return m_key; }
    // Re-enters the node in the tree's key map when the key differs.
    void SetKey(int32_t key);
    CString GetParameter() const { return m_parameter; }
    void SetParameter(const char* text) { m_parameter = text ? text : ""; }
    CTreeNode* GetParent() const { return m_parent; }
    CTreeCtrl* GetTree() const { return m_tree; }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_children.size()); }
    CTreeNode* GetChild(int32_t i) const
    {
        return i >= 0 && i < GetChildCount() ? m_children[static_cast<size_t>(i)] : nullptr;
    }
    int32_t GetRow() const { return m_row; }
    int32_t GetDepth() const;
    int32_t GetRowHeight() const { return static_cast<int32_t>(m_state & kHeightMask); }
    int32_t GetSubtreeHeight() const { return m_subtreeHeight; }
    int32_t GetWidth() const { return m_width; }
    bool IsExpanded() const { return (m_state & kExpanded) != 0; }
    bool IsMarked() const { return (m_state & kMarked) != 0; }
    bool IsInactive() const { return (m_state & kInactive) != 0; }
    bool IsLastChild() const { return (m_state & kLastChild) != 0; }
    bool IsSeparator() const { return m_kind == 1; }
    void SetSeparator(bool on) { m_kind = on ? 1 : 0; }
    void SetMarkedBit(bool on) { m_state = on ? (m_state | kMarked) : (m_state & ~kMarked); }
    void SetInactive(bool on) { m_state = on ? (m_state | kInactive) : (m_state & ~kInactive); }
    uint32_t GetState() const { return m_state; }
    // Whether `other` is this node or one of its ancestors.
    bool HasAncestorOrSelf(const CTreeNode* other) const;

    // The type number scripts keep in the node.
    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }
    // Sets or clears the mark of every descendant, depth first (the node
    // itself keeps its mark). While the tree's mark-subtree-event option is
    // on, each descendant first asks EVENT_MARK; a veto leaves it and its
    // subtree as they were.
    void MarkSubtree(bool mark);
    // The nearest ancestor that is not expanded, or null.
    CTreeNode* GetFirstCollapsedAncestor() const;

    // Expand and collapse without events: false when already so.
    bool Expand();
    bool Collapse();

    // ---- columns, items and formats ----
    int32_t GetOwnColumnCount() const { return static_cast<int32_t>(m_own.size()); }
    void SetOwnColumnCount(int32_t count);
    // The node's own record (grown with copies of the tree's), or the
    // tree's when the node has none.
    CTreeColumn* GetColumnFormat(int32_t column);
    CTreeNodeItem* GetColumnItem(int32_t column);
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
    const CTreeNodeItem* FindItem(int32_t column) const
    {
        return column >= 0 && column < GetItemCount() ? &m_items[static_cast<size_t>(column)] : nullptr;
    }
    // True when the row height changed.
    bool SetColumnText(int32_t column, const char* text);
    CString GetColumnText(int32_t column) const;
    // The number of columns the node's cells follow (own or the tree's).
    int32_t ColumnCount() const;
    // The effective format of a column: the tree's default with every part
    // the column record has.
    CTreeFormat EffectiveFormat(int32_t column);

    void SetColumnFont(int32_t column, uint32_t flags, const CTreeFontValues& values);
    void SetColumnColor(int32_t column, uint32_t flags, int32_t color);
    void SetColumnBorder(int32_t column, uint32_t flags, int32_t width);
    void SetColumnBorderColor(int32_t column, uint32_t flags, int32_t color);
    int32_t GetColumnBorder(int32_t column, uint32_t flags);
    int32_t GetColumnBorderColor(int32_t column, uint32_t flags);
    void SetColumnAlignment(int32_t column, int32_t alignment);
    bool SetColumnFormatFlags(int32_t column, int32_t flags);
    bool SetColumnImages(int32_t column, uint32_t flags, int32_t value, bool remeasure);
    bool SetItemImages(int32_t column, const int32_t images[5]);
    // The image a cell shows now (selected, inactive or state image).
    int32_t ChooseImage(int32_t column) const;

    // Measuring (treedraw.cpp): true when the row height changed.
    bool RecalcExtent(bool force, bool layoutCells);
    bool IsExtentLocked() const { return m_extentLocked != 0; }
    void SetExtentLocked(bool on) { m_extentLocked = on ? 1 : 0; }

private:
    friend class CTreeCtrl;
    // Applies fn to every selected column record (-1 all the node uses).
    template <typename Fn>
    void ForColumns(int32_t column, Fn fn);
    void SetRowHeight(int32_t height);
    void ClearChildren();

    int32_t m_id = 0;
    std::vector<CTreeColumn> m_own;
    std::vector<CTreeNodeItem> m_items;
    int32_t m_key = 0;
    CString m_parameter;
    uint32_t m_state = kCollapsed;
    int32_t m_subtreeHeight = 0;
    int32_t m_row = -1;
    int32_t m_kind = 0;
    int32_t m_width = 0;
    CTreeCtrl* m_tree = nullptr;
    CTreeNode* m_parent = nullptr;
    std::vector<CTreeNode*> m_children;  // owned
    int32_t m_index = -1;                // position among the parent's children
    int32_t m_extentLocked = 0;
    int32_t m_type = 0;
};
