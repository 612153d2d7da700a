#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace ql::testing {

// AddressSanitizer maps terabytes of shadow memory and keeps freed memory out of use for a
// while: the search below would run for hours and find what a normal run has long reused.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryCanBeSearched = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryCanBeSearched = false;
#else
inline constexpr bool kMemoryCanBeSearched = true;
#endif
#else
inline constexpr bool kMemoryCanBeSearched = true;
#endif

// How many copies of `needle` lie in the writable memory of this process (heap, stacks,
// anonymous mappings), freed memory included, apart from `needle` itself. The memory is read
// through /proc/self/mem into a mapping of its own that the count leaves out, so freed memory
// is read as the kernel holds it and no sanitizer takes the read for a use after free.
inline int CopiesInMemory(std::string_view needle) {
    struct Region {
        uintptr_t begin;
        uintptr_t end;
    };
    std::vector<Region> regions;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "re")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps) != nullptr) {
            unsigned long begin = 0;
            unsigned long end = 0;
            char perms[5] = {};
            if (std::sscanf(line, "%lx-%lx %4s", &begin, &end, perms) == 3 && perms[0] == 'r' &&
                perms[1] == 'w') {
                regions.push_back({begin, end});
            }
        }
        std::fclose(maps);
    }
    constexpr size_t kChunk = size_t(1) << 20;
    const size_t overlap = needle.size() - 1;
    auto* scratch = static_cast<char*>(::mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    int copies = 0;
    if (scratch != MAP_FAILED && mem >= 0 && !needle.empty()) {
        const auto own = reinterpret_cast<uintptr_t>(scratch);
        for (const Region& region : regions) {
            if (region.begin <= own && own < region.end) {
                continue;
            }
            for (uintptr_t at = region.begin; at < region.end; at += kChunk) {
                const size_t want = std::min<uintptr_t>(kChunk + overlap, region.end - at);
                const ssize_t got = ::pread(mem, scratch, want, off_t(at));
                if (got < ssize_t(needle.size())) {
                    continue;  // a page that cannot be read
                }
                const char* from = scratch;
                const char* last = scratch + got;
                while (const void* hit =
                           ::memmem(from, size_t(last - from), needle.data(), needle.size())) {
                    const auto offset = size_t(static_cast<const char*>(hit) - scratch);
                    // Past the chunk itself, the next chunk counts it.
                    if (offset >= kChunk) {
                        break;
                    }
                    if (at + offset != reinterpret_cast<uintptr_t>(needle.data())) {
                        ++copies;
                    }
                    from = static_cast<const char*>(hit) + 1;
                }
            }
        }
    }
    if (mem >= 0) {
        ::close(mem);
    }
    if (scratch != MAP_FAILED) {
        ::munmap(scratch, kChunk + overlap);
    }
    return copies;
}

}  // namespace ql::testing
