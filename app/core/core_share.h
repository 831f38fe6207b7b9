// How the cores of a machine are shared between the files of a batch converting side by side.
// Plain arithmetic, so that a test can ask what a machine of any size would get.
#pragma once

#include <cstdint>

// The threads one file of `jobs` converting at once takes on `cores` cores: the share rounded
// up, so that the files together keep every core busy (a file's encoder threads wait on each
// other often enough that a thread more than the cores costs nothing, a core left idle does).
int TaskThreads(int cores, int jobs);

// Of a file's `threads`, those its decoders take: decoding is about a sixth of a burn's work,
// and every decoding thread holds pictures of its own.
int DecoderThreads(int threads);

// The cores one conversion of a `width` x `height` picture keeps busy on its own: x264 splits
// a picture's work by rows of blocks, so small pictures leave threads waiting on each other.
int UsefulThreads(int width, int height);

// `--jobs auto`: how many of `files` files of at most `width` x `height` to convert at once on
// `cores` cores. Small pictures run several at once; a picture that keeps the machine busy on
// its own (4K on most machines) runs alone.
int AutoJobs(int cores, int width, int height, int files);
