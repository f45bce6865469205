#include "pageipc/ipc_catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace pagehost::ipc {
namespace {

// A value of each kind that survives the transport: window handles and
// other 64-bit values keep only 32 bits on the channel.
template <class T>
T Sample(bool channel) {
  if constexpr (std::is_same_v<T, uint32_t>)
    return 0xA1B2C3D4u;
  else if constexpr (std::is_same_v<T, int32_t>)
    return -5;
  else if constexpr (std::is_same_v<T, uint64_t>)
    return channel ? 0x7654321ull : 0x1122334455667788ull;
  else if constexpr (std::is_same_v<T, uint16_t>)
    return 0xBEEF;
  else if constexpr (std::is_same_v<T, uint8_t>)
    return 0xA5;
  else if constexpr (std::is_same_v<T, double>)
    return 1.5;
  else if constexpr (std::is_same_v<T, std::u16string>)
    return u"t\u00E9xt \u4E2D";
  else if constexpr (std::is_same_v<T, std::optional<uint32_t>>)
    return 7u;
  else
    return T{};
}

template <class Tuple, size_t... I>
Tuple Samples(bool channel, std::index_sequence<I...>) {
  return Tuple(Sample<std::tuple_element_t<I, Tuple>>(channel)...);
}

template <class M>
typename M::Values SamplesOf(bool channel) {
  using Values = typename M::Values;
  return Samples<Values>(channel, std::make_index_sequence<std::tuple_size_v<Values>>());
}

TEST(IpcCatalogue, EveryMessageRoundTripsThroughThePipeFormatAndTheChannelRecord) {
  std::set<std::string_view> names;
  Catalogue::ForEach([&]<class M>() {
    SCOPED_TRACE(std::string(M::kName));
    EXPECT_TRUE(names.insert(M::kName).second) << "a name listed twice";
    EXPECT_EQ(FindIpcMessage(M::kName)->name, M::kName);

    const typename M::Values values = SamplesOf<M>(false);
    const IpcMessage message = M::EncodeValues(values);
    EXPECT_EQ(message.GetLength(), M::PipeSizeOfValues(values)) << "sized once, before writing";
    const Webarbor::Ipc::IpcParsedMessage parsed = Webarbor::Ipc::ParseIpcMessage(message);
    EXPECT_EQ(parsed.name, M::kName);
    EXPECT_EQ(parsed.request_id, 0u);
    typename M::Values decoded{};
    EXPECT_TRUE(M::Decode(parsed.arguments, &decoded));
    EXPECT_EQ(decoded, values);

    const typename M::Values channel_values = SamplesOf<M>(true);
    const std::vector<std::u16string> texts = M::ToChannel(channel_values);
    EXPECT_EQ(texts.size(), std::tuple_size_v<typename M::Values>);
    EXPECT_EQ(M::FromChannel(texts), channel_values);
  });
  EXPECT_EQ(names.size(), Catalogue::kCount);
  EXPECT_EQ(FindIpcMessage("IPC_View_Unknown"), nullptr);
  EXPECT_EQ(FindIpcMessage("ipc_view_close"), nullptr) << "case matters";
}

TEST(IpcCatalogue, ChannelFieldsHaveTheirTextForms) {
  using M = IPC_View_SetWindowPos;
  const std::vector<std::u16string> texts = M::ToChannel({9, 0x1234567890ull, -1, 2, 300, 40, 0x8000u});
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"9", u"878082192", u"-1", u"2", u"300", u"40", u"32768"}))
      << "window handles keep their low 32 bits";
  EXPECT_EQ(IPC_View_ChangeSpeed::ToChannel({1, 0.25})[1], u"0.250000");
  EXPECT_EQ(IPC_ViewHost_OnDocumentComplete::ToChannel({1, IpcEmpty{}, u"u"})[1], u"0");

  // Missing fields read as empty text; text reads with the runtime's rules.
  const auto read = IPC_View_SetWindowPos::FromChannel({u"  12abc", u"-7", u"x"});
  EXPECT_EQ(std::get<0>(read), 12u);
  EXPECT_EQ(std::get<1>(read), static_cast<uint64_t>(-7));
  EXPECT_EQ(std::get<2>(read), 0);
  EXPECT_EQ(std::get<6>(read), 0u);
  EXPECT_EQ(std::get<1>(IPC_View_ChangeSpeed::FromChannel({u"1", u"2.5x"})), 2.5);
}

TEST(IpcCatalogue, DecodingFailsAtAnItemOfTheWrongLengthAndReadsMissingOnesAsZero) {
  // IPC_View_Show {id, show} built with a 16-bit item where a 32-bit one belongs.
  IpcMessage wrong;
  Webarbor::Ipc::IpcBeginMessage(wrong);
  Webarbor::Ipc::IpcWriteName(wrong, "IPC_View_Show", 13);
  Webarbor::Ipc::IpcWriteUInt32(wrong, 4);
  Webarbor::Ipc::IpcWriteUInt16(wrong, 1);
  Webarbor::Ipc::IpcFinishMessage(wrong);
  IPC_View_Show::Values values{};
  EXPECT_FALSE(IPC_View_Show::Decode(Webarbor::Ipc::ParseIpcMessage(wrong).arguments, &values));

  // Only the id: the rest reads as 0 and empty text.
  const IpcMessage short_message = IPC_View_Close::Encode(4);
  IPC_View_Navigate::Values navigate{9, u"x", 9};
  EXPECT_TRUE(IPC_View_Navigate::Decode(Webarbor::Ipc::ParseIpcMessage(short_message).arguments, &navigate));
  EXPECT_EQ(navigate, (IPC_View_Navigate::Values{4, u"", 0}));

  // A view id item of the wrong length leaves the request unhandled.
  IpcMessage wrong_id;
  Webarbor::Ipc::IpcBeginMessage(wrong_id);
  Webarbor::Ipc::IpcWriteName(wrong_id, "IPC_View_Show", 13);
  Webarbor::Ipc::IpcWriteUInt16(wrong_id, 4);
  Webarbor::Ipc::IpcFinishMessage(wrong_id);
  uint32_t id = 1;
  EXPECT_FALSE(ReadViewId(Webarbor::Ipc::ParseIpcMessage(wrong_id).arguments, &id));
  EXPECT_TRUE(ReadViewId({}, &id));
  EXPECT_EQ(id, 0u) << "a missing id reads as 0, which no view has";
}

TEST(IpcCatalogue, RequestsAreRoutedByNameAndPrefix) {
  struct Case {
    const char* name;
    PipeRoute pipe;
    ChannelRoute channel;
    HRESULT view_status;
  };
  const Case cases[] = {
      {"IPC_Process_CreateView", PipeRoute::CreateView, ChannelRoute::Process, kStatusUnknownViewRequest},
      {"IPC_Process_SetCookie", PipeRoute::Process, ChannelRoute::Process, kStatusUnknownViewRequest},
      {"IPC_Process_Whatever", PipeRoute::Process, ChannelRoute::Process, kStatusUnknownViewRequest},
      {"IPC_Loginenrol_Anything", PipeRoute::NotHandled, ChannelRoute::Process, kStatusUnknownViewRequest},
      {"IPC_View_Navigate", PipeRoute::View, ChannelRoute::View, 0},
      {"IPC_View_Zoom", PipeRoute::View, ChannelRoute::View, 0},
      {"IPC_View_Unknown", PipeRoute::View, ChannelRoute::View, kStatusUnknownViewRequest},
      {"IPC_ViewHost_OnUrlChange", PipeRoute::NotHandled, ChannelRoute::Dropped, kStatusUnknownViewRequest},
      {"ipc_process_createview", PipeRoute::NotHandled, ChannelRoute::Dropped, kStatusUnknownViewRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    EXPECT_EQ(RoutePipeRequest(name), c.pipe);
    EXPECT_EQ(RouteChannelRequest(std::u16string(name.begin(), name.end())), c.channel);
    EXPECT_EQ(ViewRequestStatus(name), c.view_status);
  }
}

}  // namespace
}  // namespace pagehost::ipc
