// The reader of a column description: element starts move it into a
// context (header, its style, font and image; cell, its style, font,
// image, class, select source, image list and dynamic formats), keys act
// in their contexts at the end of their element, and the ends of some
// elements store what the keys before them left pending.
#pragma once

#include <cstdint>
#include <vector>

#include "core/formats/dataformat.h"
#include "core/text/cstring.h"

class CMetaData;
class GridColumn;

class ColumnDescriptionReader {
public:
    enum Context : int32_t {
        kColumn,
        kHeader,
        kHeaderStyle,
        kHeaderFont,
        kHeaderImage,
        kCell,
        kCellStyle,
        kCellFont,
        kCellImage,
        kClass,
        kSelectSource,
        kImageList,
        kListImage,
        kDynamic,
        kDynamicExpression,
        kDynamicFont,
    };

    ColumnDescriptionReader(GridColumn* column, CMetaData* metadata);
    ColumnDescriptionReader(const ColumnDescriptionReader&) = delete;
    ColumnDescriptionReader& operator=(const ColumnDescriptionReader&) = delete;

    // Starts over on the column: pending values cleared, outermost context.
    void BeginColumn(GridColumn* column);
    // The whole text through the tag parser; false when it does not parse.
    bool Read(const char* text);
    // One element start (end false, text ignored) or end (end true, with
    // the element's own text).
    void OnElement(const char* name, const char* text, bool end);
    Context GetContext() const { return m_stack.empty() ? kColumn : m_stack.back().context; }

private:
    struct Entered {
        Context context;
        CString element;
    };
    struct PendingFont {
        CString name;
        int32_t size = -1, bold = -1, italic = -1, underline = -1, strikeOut = -1, charSet = -1;
    };

    void ClearPending();
    void Start(const char* name);
    void End(const char* name, const char* text);
    // A key element's end in the current context; false when it is none.
    bool ApplyKey(const char* key, const char* value);
    bool ApplyFontKey(const char* key, const char* value);
    void Enter(Context context, const char* element);
    // The header row or subrow the current context describes (-1: an
    // element past the counts, whose keys are ignored).
    int32_t Row() const { return m_row; }
    bool InHeaderContexts() const;
    bool InCellContexts() const;
    int32_t ReadColor(const char* value) const;
    void StoreImageSet(int32_t set);

    GridColumn* m_column;
    CMetaData* m_metadata;
    std::vector<Entered> m_stack;
    int32_t m_headerElements = 0;
    int32_t m_cellElements = 0;
    int32_t m_row = -1;

    // Pending values.
    int32_t m_foreColor = -1, m_backColor = -1, m_alignment = -1, m_cellType = -1, m_readOnly = -1;
    int32_t m_transparentColor = -2, m_transparent = 0;
    int32_t m_imageSet = -1, m_image = -1, m_imageWidth = -1, m_imageHeight = -1;
    int32_t m_sourceType = 0;
    CString m_condition, m_source, m_sourceDescr, m_sourceResult;
    DataFormatList m_format;
    PendingFont m_font;
};
