// The object the tests' precompiled header is built with (cmake/Options.cmake).
// clang-tidy leaves it, as everything under testing/.
