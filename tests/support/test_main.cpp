// Every test runs with a fresh scripted dialog host, so no test ever opens
// a real box and each can assert the boxes it caused.
#include <gtest/gtest.h>

#include "TestSupport.h"

void SetTestDialogs(ScriptedDialogHost* host);

namespace {

class DialogHostListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        host_ = std::make_unique<ScriptedDialogHost>();
        // A test cannot answer a box with a button it does not have.
        host_->OnWrongAnswer = [](const std::string& why) { ADD_FAILURE() << why; };
        SetDialogHost(host_.get());
        SetTestDialogs(host_.get());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        SetDialogHost(nullptr);
        SetTestDialogs(nullptr);
        host_.reset();
    }
    std::unique_ptr<ScriptedDialogHost> host_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DialogHostListener);
    return RUN_ALL_TESTS();
}
