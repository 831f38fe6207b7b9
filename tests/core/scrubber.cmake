# The frame scrubber the editors and the effects window show their video with; also run under
# ThreadSanitizer by `make tsan`.
stampora_core_thread_test(test_frame_scrubber TIMEOUT 120)
