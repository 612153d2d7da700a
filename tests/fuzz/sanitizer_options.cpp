// AddressSanitizer's fast unwinder follows frame pointers, which Qt's libraries do not keep: the
// stack it records for an allocation made inside Qt runs on into whatever the stack held, a new
// stack almost every time, and its store of stacks grows without end (a list_format run grew to
// 1.4 GB in five minutes while nothing leaked). Allocation and free stacks are kept to the two
// frames that are always true; the stack of a bad access is still reported whole. (The exact,
// slow unwinder would cost the SQLCipher targets more than tenfold.)
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "malloc_context_size=2";
}
