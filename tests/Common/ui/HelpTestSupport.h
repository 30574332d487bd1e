// A small help project for the help tests, written by the test: sections
// in mixed letter case with comments and empty lines, a caption with
// blanks, topics only under [DataFiles] (one with a Japanese name with a
// blank), documents with relative links,
// scripts and an anchor, and a document at the end of the file.
#pragma once
#include <string>

#include "TestSupport.h"

// Contents: 0 はじめに (topmain.htm) / 1 アカウント設定 (sc_addaccount.htm) /
// 1 Send mail (sc_send.htm) / 0 Group Manager (topgroup.htm).
inline const char* HelpContentsLines() {
    return "0,はじめに,0,1,1,topmain.htm\r\n"
           "1,アカウント設定,2,3,0,sc_addaccount.htm\r\n"
           "1,Send mail,2,3,0,sc_send.htm\r\n"
           "0,Group Manager,0,1,0,topgroup.htm\r\n";
}

inline std::string HelpProjectText() {
    std::string s;
    s += "[information]\r\n";
    s += "// written by hand\r\n";
    s += "SoftwareName=\"Corvane メール\"\r\n";
    s += "\r\n[CONTENTS]\r\n";
    s += "// depth,caption,image,selected image,expanded,topic\r\n";
    s += HelpContentsLines();
    s += "\r\n[Keywords]\r\nアカウント=sc_addaccount.htm\r\n";
    s += "\r\n[DataFiles]\r\n";
    s += "popup_note.htm\r\n";
    s += "ヘルプ 目次.htm\r\n";
    s += "\r\n[LNPDocuments]\r\n";
    s += "<LNPID:topmain.htm>\r\n";
    s += "<html><head><title>はじめに</title>\r\n";
    s += "<script src=\"js\\menu.js\"></script>\r\n";
    s += "<script>var x = 1;</script>\r\n";
    s += "<script language=\"JavaScript\" src=\"../js/tools.js\"></script>\r\n";
    s += "</head><body>\r\n";
    s += "<h1>はじめに</h1>\r\n";
    s += "<p>最初に<a href=\"sc_addaccount.htm\">アカウントを設定</a>します。</p>\r\n";
    // Up past the root of any temporary folder (a URL stays at the root
    // once there): the link is /etc/passwd wherever the page is written.
    std::string up;
    for (int i = 0; i < 64; ++i) up += "../";
    s += "<p><a href=\"#later\">下へ</a> <a href=\"http://www.example.com/\">web</a> "
         "<a href=\"mailto:support@example.com\">mail</a> <a href=\"script:ShowTip(1)\">tip</a> "
         "<a href=\"" + up + "etc/passwd\">outside</a> <a href=\"ftp://example.com/x\">ftp</a></p>\r\n";
    s += "\r\n";
    s += "<p id=\"later\"><a name=\"later\">later</a></p>\r\n";
    s += "</body></html>\r\n";
    s += "<LNPID:sc_addaccount.htm>\r\n";
    s += "<html><body><h1>アカウント設定</h1><p>サーバーを<a href=\"./sc_send.htm\">入力</a>します。</p>"
         "<p><a href=\"popup_note.htm\">note</a> <a href=\"missing_page.htm\">missing</a></p></body></html>\r\n";
    s += "<LNPID:SC_Send.htm>\r\n";
    s += "<html><body><h1>Send mail</h1><p>送信</p><p><a href=\"ヘルプ 目次.htm\">目次</a></p></body></html>\r\n";
    s += "<LNPID:ヘルプ 目次.htm>\r\n";
    s += "<html><body><p>全体の目次</p></body></html>\r\n";
    s += "<LNPID:POPUP_NOTE.HTM>\r\n";
    s += "<html><body><p>A note outside the contents.</p></body></html>\r\n";
    s += "<LNPID:topgroup.htm>\r\n";
    s += "<html><body><h1>グループ</h1>\r\n";
    s += "\r\n";
    s += "<p>last line</p></body></html>";
    return s;
}

// Writes the project as <dir>/<name> and gives its path.
inline std::string WriteHelpProject(const TempDir& dir, const std::string& name = "Index.lnd") {
    const std::string path = dir.file(name);
    WriteFile(path, HelpProjectText());
    return path;
}
