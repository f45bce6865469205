#include "platform/window/errors.h"

namespace vq::win {
namespace {
thread_local uint32_t t_last_error = ERROR_SUCCESS;
}  // namespace

uint32_t get_last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

}  // namespace vq::win
