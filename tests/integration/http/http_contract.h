// What the HTTP layer's contract suite (http_contract_test.cpp) asks of a backend: a station on
// loopback that the test steers with the station's control-file lines, and the little that each
// backend's layer says in its own way. Each backend's test program defines these, once.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/http.h"
#include "station_log.h"

namespace zephra::test {

class ContractStation {
  public:
    virtual ~ContractStation() = default;

    virtual std::uint16_t Port() const = 0;
    // The station answers the next requests as these key=value lines say; "" as it normally does.
    virtual void Behave(const std::string& lines) = 0;
    // A control line that has the station serve exactly these bytes as the body.
    virtual std::string BodyFile(const std::string& bytes) = 0;
    // Every request the station has logged so far.
    virtual std::vector<LoggedRequest> Requests() const = 0;
};

// A station for one test, answering as it normally does, with no proxy in the way; none when
// there is no way to reach one (a failure of the test).
std::unique_ptr<ContractStation> StartContractStation();

// A loopback port on which nothing listens.
std::uint16_t UnusedPort();

// Lines a poll carries exactly so, beyond the headers the contract asks for.
extern const std::vector<std::string> kPollLines;
// What a connection the server resets raises.
extern const std::uint32_t kResetError;
// The failure cases' short deadlines, and how soon after the request they must have ended.
extern const platform::InternetTimeouts kFailureDeadline;
extern const std::chrono::milliseconds kFailuresEndWithin;

// The contract's fixture, which a backend's own cases may use too: a station of the test's own.
class HttpLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        station_ = StartContractStation();
        ASSERT_NE(station_, nullptr);
    }

    void Behave(const std::string& lines) const { station_->Behave(lines); }
    std::vector<LoggedRequest> Requests() const { return station_->Requests(); }
    std::uint16_t Port() const { return station_->Port(); }

    std::unique_ptr<platform::CHttpConnection> Connect(platform::CInternetSession& session) const {
        auto connection = session.GetHttpConnection("127.0.0.1", Port());
        EXPECT_NE(connection, nullptr) << "getting the connection does not contact the server";
        return connection;
    }

    std::unique_ptr<ContractStation> station_;
    platform::CInternetSession session_{"Zephra"};
};

}  // namespace zephra::test
