# Core tests with threads of their own (stampora_core_thread_test), also run under
# ThreadSanitizer by `make tsan`.

# The document changed while the real player plays and the real encoder converts.
stampora_core_thread_test(test_document_threads)
# The list's prober, reading on its own thread.
stampora_core_thread_test(test_file_prober)
