#pragma once

// The most heap memory a piece of code held at once, from the allocator's own hooks, so that a
// test can hold a reader to a memory cap whatever else the process holds. Only builds with
// AddressSanitizer have the hooks; elsewhere available() is false and nothing is measured.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TRFP_PEAK_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRFP_PEAK_HEAP 1
#endif
#endif

#ifdef TRFP_PEAK_HEAP
// From the sanitizer runtime (its header does not come with every compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace peak_heap {

struct Counters {
    std::atomic<long long> current{0};
    std::atomic<long long> peak{0};
};

inline Counters& counters() {
    static Counters c;
    return c;
}

#ifdef TRFP_PEAK_HEAP
inline void onMalloc(const volatile void*, size_t size) {
    Counters& c = counters();
    const long long now = c.current.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                          static_cast<long long>(size);
    long long seen = c.peak.load(std::memory_order_relaxed);
    while (now > seen && !c.peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}
inline void onFree(const volatile void* p) {
    if (p)
        counters().current.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)),
                                     std::memory_order_relaxed);
}
#endif

inline bool available() {
#ifdef TRFP_PEAK_HEAP
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
#else
    return false;
#endif
}

// Measures from its construction: peakBytes() is the most held at once since then beyond what
// was held at the start (memory freed after the start can make it read low by that much).
class Scope {
public:
    Scope() {
        available();
        m_base = counters().current.load();
        counters().peak.store(m_base);
    }
    long long peakBytes() const { return counters().peak.load() - m_base; }

private:
    long long m_base = 0;
};

} // namespace peak_heap
