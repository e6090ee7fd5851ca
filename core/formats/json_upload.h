// The option record of the XML data loader and its option keywords.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"

class CTable;

struct UploadOptions {
    UploadOptions();
    ~UploadOptions();
    UploadOptions(const UploadOptions&) = delete;
    UploadOptions& operator=(const UploadOptions&) = delete;

    CString query;
    CString contextName;
    CString headerTag;
    CString rowTag;
    CString masterName;
    bool evaluate = false;
    bool currentRow = false;
    int32_t progressBar = 0;
    bool messages = false;
    // Names to skip: a table in memory with one text field, created with
    // the first name.
    std::unique_ptr<CTable> skipList;
};

// Sets one option by its keyword (Russian or English, any case, blanks
// around it ignored); unknown keywords are ignored. Returns whether the
// keyword was known.
bool SetUploadOption(UploadOptions& options, const char* name, const char* value);
