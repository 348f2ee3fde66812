#pragma once
// Owning holders for GObject references and g_free'd memory, so that no signal handler leaks or
// double-frees on an early return.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace shell::gtk {

template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    static GObjectPtr adopt(T* p) { return GObjectPtr(p); }
    // Adds a reference of its own (a "transfer none" return value).
    static GObjectPtr ref(T* p) {
        return GObjectPtr(p ? static_cast<T*>(g_object_ref(p)) : nullptr);
    }

    GObjectPtr(const GObjectPtr& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
    GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GObjectPtr() {
        if (p_) g_object_unref(p_);
    }

    T* get() const { return p_; }
    T* release() { return std::exchange(p_, nullptr); }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    explicit GObjectPtr(T* p) : p_(p) {}
    T* p_ = nullptr;
};

template <class T>
GObjectPtr<T> adopt_object(T* p) {
    return GObjectPtr<T>::adopt(p);
}

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

// A g_malloc'd value, usually a gchar* returned with "transfer full".
template <class T>
using GFreePtr = std::unique_ptr<T, GFreeDeleter>;

inline GFreePtr<char> adopt_string(char* s) {
    return GFreePtr<char>(s);
}

struct GStrvDeleter {
    void operator()(char** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace shell::gtk
