// A help project for the viewer's tests, written by the test: sections in
// mixed letter case, a start page (the root's empty topic ID), documents
// with relative links and double-byte text, a contents topic without a
// document and a topic outside the contents.
#pragma once
#include <string>

#include "TestSupport.h"

inline std::string ViewerProjectText() {
    std::string s;
    s += "[INFORMATION]\r\nSoftwareName=\"Sample\"\r\n\r\n";
    s += "[contents]\r\n";
    s += "0,Sample,0,1,1,\r\n";
    s += "1,はじめに,2,2,0,intro.htm\r\n";
    s += "1,送信,2,2,0,Send.htm\r\n";
    s += "1,Empty,2,2,0,nodoc.htm\r\n";
    s += "\r\n[DataFiles]\r\nnote.htm\r\n";
    s += "\r\n[LNPDocuments]\r\n";
    s += "<LNPID:>\r\n<html><body><h1>Start</h1><p>Welcome to <a href=\"intro.htm\">the intro</a>.</p></body></html>\r\n";
    s += "<LNPID:INTRO.HTM>\r\n";
    s += "<html><head><title>x</title></head>\r\n";
    s += "<body bgcolor=\"white\"><script>var hidden = \"inscript\";</script><h1>はじめに</h1>\r\n";
    s += "<p>Mail is sent\r\nto every member. <a href=\"send.htm\">送信へ</a> "
         "<a href=\"./note.htm\">note</a> <a href=\"http://www.example.com/\">web</a></p>\r\n";
    s += "</body></html>\r\n";
    s += "<LNPID:send.htm>\r\n";
    s += "<html><body><h1>送信</h1><p>mail goes out over SMTP; 送信ログに記録されます。</p></body></html>\r\n";
    s += "<LNPID:note.htm>\r\n<html><body><p>A note with the word mail.</p></body></html>\r\n";
    return s;
}

// Writes the project as <dir>/<name> and gives its path.
inline std::string WriteViewerProject(const TempDir& dir, const std::string& name = "sample.lnd") {
    const std::string path = dir.file(name);
    WriteFile(path, ViewerProjectText());
    return path;
}
