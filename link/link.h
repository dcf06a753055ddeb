// The telegram layer: the program's only way of talking to the controller.
//
// Builds requests in a 256-byte transmit buffer, sends them through a Port,
// reads and checks replies in a 256-byte receive buffer and moves data
// between replies and the table image. Every operation blocks and returns 1
// for success, 0 for failure; ordinary communication failures show nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "port.h"
#include "protocol.h"
#include "table_image.h"

namespace rq30 {

constexpr int kBufferSize = 256;

class Link {
 public:
  using PauseFn = std::function<void(int milliseconds)>;
  // Shows a modal error box: text and caption (UTF-8).
  using ReportFn = std::function<void(const std::string& text, const std::string& caption)>;

  explicit Link(TableImage& image, Port* port = nullptr);

  // The line the operations use; null makes every exchange fail.
  // A port other than the one before is a new line: what was read over the
  // old one is no longer the connected controller's (TableImage states).
  void SetPort(Port* port);
  Port* GetPort() const { return port_; }

  // Defaults to a real sleep; tests record the pauses instead.
  void SetPause(PauseFn pause);
  // Takes a pause through the link's own pause (a gap a caller repeats).
  void TakePause(int ms) { Pause(ms); }
  // Defaults to nothing shown; the windows connect their message boxes.
  void SetReporter(ReportFn report);
  // Called on the calling thread at the start of every exchange and every
  // change of an address, before the link's buffers or addresses are
  // touched: the program lets the link worker finish its job there when a
  // window still makes the exchange itself. Nothing by default.
  using EnterFn = std::function<void()>;
  void SetOnEnter(EnterFn enter) { enter_ = std::move(enter); }

  int ReadTable(int table);
  int WriteTable(int table);
  int ReadProgramBlock(int variant, int program, int table);
  int WriteProgramBlock(int variant, int program, int table);
  int ReadRecordBlock(int block);
  int ReadDeviceType();
  int ReadFirmwareVersion();
  int ReadForeignIdent();
  int StoreToEeprom();
  // The store request sent once, nothing read: for the broadcast address,
  // which no controller acknowledges. 1 when the request was written.
  int SendStoreToEeprom();
  int ProbeAddress();

  void SetDeviceAddress(int address);
  // The connected controller now answers at `address` (its address table
  // was written): its values read so far stay its own.
  void FollowDeviceAddress(int address);
  void SetComputerAddress(int address) {
    Enter();
    sa_ = static_cast<uint8_t>(address);
  }
  int GetDeviceAddress() const { return da_; }
  int GetComputerAddress() const { return sa_; }

  // Function code of the last short acknowledgement that carried a non-zero
  // code (a refused write); 0 until one arrives.
  uint8_t AckErrorCode() const { return ackError_; }
  // The refusal code of the last write or EEPROM store alone: 0 when that
  // exchange saw no refusal (it succeeded, or nothing answered), so a
  // failure is never blamed on an earlier exchange's code.
  uint8_t ExchangeAckCode() const { return exchangeAckCode_; }

  const uint8_t* ReceiveBuffer() const { return rx_; }
  const uint8_t* TransmitBuffer() const { return tx_; }
  TableImage& Image() { return image_; }

 private:
  void Header(uint8_t fc);
  void BlockRequest(uint8_t fc, uint8_t command, int table, int length, int offset);
  void Finish();  // checksum and end byte after LE
  bool SendRequest();
  bool Read(int n, int& got, int at = 0);  // into the receive buffer from `at`
  bool ReceiveDataReply(int n);
  int ReadOpenLength();
  bool ReceiveReply();
  bool ReceiveAcknowledgement();
  bool CheckDataReply(int got) const;
  bool CheckShortAck();
  void DiscardLateAnswers(int replySize, int answersDue, bool lastAnswered = false);
  void PurgeAfterFailure();
  TableState& ProgramBlockState(int variant, int program);
  void Pause(int ms);
  void Enter() {
    if (enter_) enter_();
  }
  void Report(const char* text, const char* caption);

  TableImage& image_;
  Port* port_;
  PauseFn pause_;
  ReportFn report_;
  EnterFn enter_;

  uint8_t rx_[kBufferSize] = {};
  uint8_t tx_[kBufferSize] = {};
  int8_t le_ = 0;
  uint8_t da_ = 0;
  uint8_t sa_ = 0;
  uint8_t ackError_ = 0;
  uint8_t exchangeAckCode_ = 0;
};

}  // namespace rq30
