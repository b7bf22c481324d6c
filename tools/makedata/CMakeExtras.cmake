# The writers run on threads of their own.
target_link_libraries(makedata PRIVATE Threads::Threads)
