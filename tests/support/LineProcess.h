#pragma once
#include <string>
#include <vector>

// A program run as a child process and spoken to in lines through its
// standard input and output. env: "NAME=value" sets or replaces a
// variable of this process's environment for it, "NAME" alone removes
// one. The process is killed on destruction when it has not ended.
class LineProcess {
public:
    LineProcess(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {});
    ~LineProcess();
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;
    int Pid() const { return pid_; }
    // The next line it prints ("" when it ends first, or after a minute).
    std::string ReadLine();
    // Writes the text to its standard input (a whole line ends with "\n").
    bool Send(const std::string& text);
    void Kill();
    // Its exit code; -1 when it did not end normally.
    int Wait();

private:
    int pid_ = -1;
    int to_ = -1, from_ = -1;
    bool ended_ = false;
};
