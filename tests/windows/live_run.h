// A run of a program whose standard input the test keeps open and whose output it reads as it
// comes (Windows): a run that waits at its question, or a rival that holds what it got.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace fixture {

// The command line that starts `program` with these arguments (support/fixture_windows.cpp).
std::string command_line(const std::string& program, const std::vector<std::string>& args);

class live_run {
public:
    live_run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd)
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE in_r, out_w, err_w;
        if (!CreatePipe(&in_r, &in_, &sa, 0) || !CreatePipe(&out_, &out_w, &sa, 0) ||
            !CreatePipe(&err_, &err_w, &sa, 0))
            return;
        for (HANDLE h : {in_, out_, err_})
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in_r;
        si.hStdOutput = out_w;
        si.hStdError = err_w;
        std::wstring line = native(command_line(program, args)).wstring();
        const std::wstring dir = native(cwd).wstring();
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi)) {
            process_ = pi.hProcess;
            CloseHandle(pi.hThread);
        }
        for (HANDLE h : {in_r, out_w, err_w})
            CloseHandle(h);
        readers_.emplace_back([this] { drain(out_, out_text_); });
        readers_.emplace_back([this] { drain(err_, err_text_); });
    }
    ~live_run()
    {
        if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 137);
        finish(60);
        for (HANDLE h : {out_, err_})
            CloseHandle(h);
    }
    live_run(const live_run&) = delete;
    live_run& operator=(const live_run&) = delete;

    bool started() const { return process_ != nullptr; }

    // Waits until `text` stands in standard output (or error): false when the run ends first, or
    // has not shown it within `seconds`.
    bool shows(const std::string& text, bool on_error = false, int seconds = 60)
    {
        std::unique_lock<std::mutex> hold(m_);
        const auto seen = [&] {
            return lines(on_error ? err_text_ : out_text_).find(text) != std::string::npos;
        };
        grew_.wait_for(hold, std::chrono::seconds(seconds), [&] { return seen() || ended_ == 2; });
        return seen();
    }

    void type(const std::string& keys)
    {
        DWORD put = 0;
        if (in_) WriteFile(in_, keys.data(), static_cast<DWORD>(keys.size()), &put, nullptr);
    }

    // Closes its input and waits for its end: its status, or -1 when it had to be ended because
    // it had not ended within `seconds`.
    int finish(int seconds = 60)
    {
        if (in_) CloseHandle(in_);
        in_ = nullptr;
        int status = -1;
        if (process_) {
            if (WaitForSingleObject(process_, static_cast<DWORD>(seconds) * 1000) == WAIT_TIMEOUT) {
                TerminateProcess(process_, 137);
                WaitForSingleObject(process_, INFINITE);
            } else {
                DWORD code = 0;
                GetExitCodeProcess(process_, &code);
                status = static_cast<int>(code);
            }
            CloseHandle(process_);
            process_ = nullptr;
        }
        for (std::thread& t : readers_)
            t.join();
        readers_.clear();
        return status;
    }

    // What it has written so far, its line ends as "\n".
    std::string out() const
    {
        const std::lock_guard<std::mutex> hold(m_);
        return lines(out_text_);
    }
    std::string err() const
    {
        const std::lock_guard<std::mutex> hold(m_);
        return lines(err_text_);
    }

private:
    void drain(HANDLE from, std::string& into)
    {
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) {
            const std::lock_guard<std::mutex> hold(m_);
            into.append(buf, got);
            grew_.notify_all();
        }
        const std::lock_guard<std::mutex> hold(m_);
        ++ended_;
        grew_.notify_all();
    }
    static std::string lines(const std::string& raw)
    {
        std::string t;
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) t += raw[i];
        return t;
    }

    HANDLE process_ = nullptr;
    HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr;
    mutable std::mutex m_;
    std::condition_variable grew_;
    std::string out_text_, err_text_;
    int ended_ = 0;  // outputs that have reached their end
    std::vector<std::thread> readers_;
};

}  // namespace fixture
