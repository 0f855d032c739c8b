#pragma once
// The handles, constants and callback of our DDE management library, with
// the names and values of the Windows API so that the program reads as it
// would on Windows.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace corvane {

// What Corvane's service takes of an execute: the CommandBuffer's 128 bytes
// with the text's zero. The server and a copy that forwards its command line
// hold to it alike.
constexpr std::size_t kDdeExecuteRoom = 127;

// A string handle: equal texts (without regard to case) share one.
struct HSZ {
  std::uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr auto operator<=>(HSZ, HSZ) = default;
};

// A conversation.
struct HCONV {
  std::uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr auto operator<=>(HCONV, HCONV) = default;
};

// A data handle; the callback also answers TRUE or a flag word through it,
// as on Windows.
struct HDDEDATA {
  std::uintptr_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr auto operator<=>(HDDEDATA, HDDEDATA) = default;
};

constexpr HDDEDATA kDdeTrue{1};
constexpr HDDEDATA kDdeFalse{0};

// Transaction types.
constexpr unsigned XTYP_ERROR = 0x8002;
constexpr unsigned XTYP_ADVDATA = 0x4010;
constexpr unsigned XTYP_ADVREQ = 0x2022;
constexpr unsigned XTYP_ADVSTART = 0x1030;
constexpr unsigned XTYP_ADVSTOP = 0x8040;
constexpr unsigned XTYP_EXECUTE = 0x4050;
constexpr unsigned XTYP_CONNECT = 0x1062;
constexpr unsigned XTYP_CONNECT_CONFIRM = 0x8072;
constexpr unsigned XTYP_XACT_COMPLETE = 0x8080;
constexpr unsigned XTYP_POKE = 0x4090;
constexpr unsigned XTYP_REGISTER = 0x80A2;
constexpr unsigned XTYP_REQUEST = 0x20B0;
constexpr unsigned XTYP_DISCONNECT = 0x80C2;
constexpr unsigned XTYP_UNREGISTER = 0x80D2;
constexpr unsigned XTYP_WILDCONNECT = 0x20E2;

// Flags of an advise start, added to XTYP_ADVSTART.
constexpr unsigned XTYPF_NOBLOCK = 0x0002;
constexpr unsigned XTYPF_NODATA = 0x0004;
constexpr unsigned XTYPF_ACKREQ = 0x0008;
// The low word of data 1 of an XTYP_ADVREQ that follows a late ack.
constexpr std::uintptr_t CADV_LATEACK = 0xFFFF;

// The flag word of an execute's answer.
constexpr std::uint16_t DDE_FACK = 0x8000;
constexpr std::uint16_t DDE_FBUSY = 0x4000;
constexpr std::uint16_t DDE_FNOTPROCESSED = 0x0000;

constexpr unsigned CF_TEXT = 1;
constexpr int CP_WINANSI = 1004;

// DdeInitialize.
constexpr std::uint32_t APPCMD_CLIENTONLY = 0x00000010;
// DdeNameService.
constexpr unsigned DNS_REGISTER = 0x0001;
constexpr unsigned DNS_UNREGISTER = 0x0002;
// DdeCreateDataHandle.
constexpr unsigned HDATA_APPOWNED = 0x0001;

// DdeInitialize's results and DdeGetLastError.
constexpr unsigned DMLERR_NO_ERROR = 0;
constexpr unsigned DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr unsigned DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr unsigned DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr unsigned DMLERR_DLL_USAGE = 0x4004;
constexpr unsigned DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr unsigned DMLERR_INVALIDPARAMETER = 0x4006;
constexpr unsigned DMLERR_NOTPROCESSED = 0x4009;
constexpr unsigned DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr unsigned DMLERR_SERVER_DIED = 0x400E;
constexpr unsigned DMLERR_SYS_ERROR = 0x400F;

// DdeClientTransaction's data length that says the data is a handle.
constexpr std::uint32_t kDataIsHandle = 0xFFFFFFFF;

// DDECALLBACK(type, format, conversation, hsz1, hsz2, data, data1, data2).
using DdeCallback =
    std::function<HDDEDATA(unsigned type, unsigned format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                           HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2)>;

}  // namespace corvane
