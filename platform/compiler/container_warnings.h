// Warnings GCC 12 gives wrongly at -O3 inside std::string and std::vector:
// a copy that passes a bound or overlaps itself, or a buffer read before it
// is written, on paths the containers' own size checks rule out. They point
// into libstdc++ and are reported at the line of ours that was inlined there.
// Such a line sits between VQ_CONTAINER_WARNINGS_OFF and
// VQ_CONTAINER_WARNINGS_ON, with a comment naming what GCC saw; other
// compilers, which do not give them, see nothing.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define VQ_CONTAINER_WARNINGS_OFF                                                                                \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")                            \
      _Pragma("GCC diagnostic ignored \"-Wrestrict\"") _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"") \
          _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")                                              \
              _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define VQ_CONTAINER_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define VQ_CONTAINER_WARNINGS_OFF
#define VQ_CONTAINER_WARNINGS_ON
#endif
