#include "pageipc/ipc_catalogue.h"

#include <cstdio>
#include <cstdlib>

#include "pageipc/host_text.h"

namespace pagehost::ipc {
namespace {

constexpr std::string_view kProcessPrefix = "IPC_Process_";
constexpr std::string_view kViewPrefix = "IPC_View_";

template <class... Messages>
constexpr std::array<MessageInfo, sizeof...(Messages)> InfosOf(MessageList<Messages...>*) {
  return {MessageInfo{Messages::kName, Messages::kTraits, std::tuple_size_v<typename Messages::Values>}...};
}

constexpr auto kInfos = InfosOf(static_cast<Catalogue*>(nullptr));

}  // namespace

ChannelValueKind ChannelValueKindOf(ChannelType type) {
  switch (type) {
    case ChannelType::C_CString:
    case ChannelType::C_LPCTSTR: return ChannelValueKind::Text;
    case ChannelType::C_double: return ChannelValueKind::Double;
    default: return ChannelValueKind::Integer;
  }
}

std::u16string FormatChannelInteger(int64_t value) {
  const std::string digits = std::to_string(static_cast<int32_t>(value));
  return std::u16string(digits.begin(), digits.end());
}

int64_t ParseChannelInteger(const std::u16string& text) { return ReadLeadingInt(text); }

std::u16string FormatChannelDouble(double value) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof(buffer), "%f", value);
  if (n < 0)
    return {};
  return std::u16string(buffer, buffer + std::min<size_t>(static_cast<size_t>(n), sizeof(buffer) - 1));
}

double ParseChannelDouble(const std::u16string& text) {
  // Only ASCII can take part in a number; anything else ends it.
  std::string ascii;
  for (char16_t c : text)
    ascii += c < 0x80 ? static_cast<char>(c) : '\x01';
  return std::strtod(ascii.c_str(), nullptr);
}

const MessageInfo* FindIpcMessage(std::string_view name) {
  for (const MessageInfo& info : kInfos) {
    if (info.name == name)
      return &info;
  }
  return nullptr;
}

PipeRoute RoutePipeRequest(std::string_view name) {
  if (name == IPC_Process_CreateView::kName)
    return PipeRoute::CreateView;
  if (name.starts_with(kProcessPrefix))
    return PipeRoute::Process;
  if (name.starts_with(kViewPrefix))
    return PipeRoute::View;
  return PipeRoute::NotHandled;
}

ChannelRoute RouteChannelRequest(std::u16string_view name) {
  if (name.starts_with(u"IPC_Process_") || name.starts_with(u"IPC_Loginenrol_"))
    return ChannelRoute::Process;
  if (name.starts_with(u"IPC_View_"))
    return ChannelRoute::View;
  return ChannelRoute::Dropped;
}

bool ReadViewId(const IpcItemCursor& first_argument, uint32_t* id) {
  return Webarbor::Ipc::IpcReadUInt32(first_argument, id);
}

HRESULT ViewRequestStatus(std::string_view name) {
  const MessageInfo* info = FindIpcMessage(name);
  return info && info->traits.view_action != ViewAction::NotAViewRequest ? YY::Base::S_OK : kStatusUnknownViewRequest;
}

}  // namespace pagehost::ipc
