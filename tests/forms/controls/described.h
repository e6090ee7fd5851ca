// A description text around the given elements, as a form stores it.
#pragma once

#include <string>

inline std::string Described(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?><D>" + body + "</D>";
}
