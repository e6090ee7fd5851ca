// A test host of libcalvex.so: loads the library with dlopen, as a host
// program does, and reaches its exports by name.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifndef TAVRO_CALVEX_LIB
#error TAVRO_CALVEX_LIB names the library under test
#endif

namespace calvextest {

class Library {
public:
    Library() : m_handle(dlopen(TAVRO_CALVEX_LIB, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() { Unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    static std::string LoadError()
    {
        const char* e = dlerror();
        return e ? e : "";
    }
    void Unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
    }
    void* Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

    template <typename F>
    F* Function(const char* name) const
    {
        auto* f = reinterpret_cast<F*>(Symbol(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // The result symbols.
    const char* Str() const { return *static_cast<char**>(Symbol("calvex_str")); }
    double Dbt() const { return *static_cast<double*>(Symbol("calvex_dbt")); }

    int32_t Calvex(const char* text) const { return Function<int32_t(const char*)>("calvex")(text); }

private:
    void* m_handle = nullptr;
};

}  // namespace calvextest
