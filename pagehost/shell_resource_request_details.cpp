#include "pagehost/shell_resource_request_details.h"

#include <cstring>

ShellResourceRequestDetails::ShellResourceRequestDetails() {
  std::memset(text1, 0, sizeof(text1));
  std::memset(text2, 0, sizeof(text2));
  std::memset(text3, 0, sizeof(text3));
  std::memset(text4, 0, sizeof(text4));
  flag1 = 0;
  value1 = 0;
  value2 = 0;
  flag2 = 0;
  value3 = 0;
  std::memset(text5, 0, sizeof(text5));
  value4 = 0;
  std::memset(text6, 0, sizeof(text6));
}

ShellResourceRequestDetails::~ShellResourceRequestDetails() = default;

ShellResourceRequestDetails& ShellResourceRequestDetails::operator=(const ShellResourceRequestDetails& other) {
  if (this == &other)
    return *this;
  std::memcpy(text1, other.text1, sizeof(text1));
  std::memcpy(text2, other.text2, sizeof(text2));
  std::memcpy(text3, other.text3, sizeof(text3));
  std::memcpy(text4, other.text4, sizeof(text4));
  flag1 = other.flag1;
  std::memcpy(unwritten1, other.unwritten1, sizeof(unwritten1));
  value1 = other.value1;
  value2 = other.value2;
  flag2 = other.flag2;
  std::memcpy(unwritten2, other.unwritten2, sizeof(unwritten2));
  value3 = other.value3;
  std::memcpy(text5, other.text5, sizeof(text5));
  value4 = other.value4;
  std::memcpy(text6, other.text6, sizeof(text6));
  return *this;
}
