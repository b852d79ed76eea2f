#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qarvo/http/http_async.h"
#include "qarvo/http/http_blocking.h"

using namespace qarvo;

namespace {

// The lines a default object writes after the request line, typed from the documented order.
constexpr const char* kDefaultLines =
    "Accept: */*\r\nAccept-Language: ja\r\nAccept-Encoding: gzip,deflate\r\nConnection: close\r\n";

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/qarvo-http-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string p = m_path + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string m_path;
};

}  // namespace

TEST(RequestHeader, DefaultGetInItsFixedOrder)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://example.jp/watch/sm9?a=1", 1000), 1);
    EXPECT_EQ(http.BuildRequest(), std::string("GET /watch/sm9?a=1 HTTP/1.0\r\n") + kDefaultLines +
                                       "Host: example.jp\r\nUser-Agent: agent_async1.17\r\n\r\n");
}

TEST(RequestHeader, AddressWithoutPathGetsSlashAndPortStaysInHost)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://example.jp:8080", 1000), 1);
    EXPECT_EQ(http.GetURL(), "http://example.jp:8080/");
    EXPECT_EQ(http.GetURI(), "/");
    const std::string req = http.BuildRequest();
    EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET / HTTP/1.0");
    EXPECT_NE(req.find("\r\nHost: example.jp:8080\r\n"), std::string::npos);
}

TEST(RequestHeader, SettingsChangeTheirLines)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/x", 1000), 1);
    EXPECT_EQ(http.SetConnection(1), 0);  // keep-alive needs HTTP/1.1
    ASSERT_EQ(http.SetHTTPVersion(1), 1);
    ASSERT_EQ(http.SetConnection(1), 1);
    ASSERT_EQ(http.SetAcceptLanguage(0), 1);
    ASSERT_EQ(http.SetAcceptEncoding(0), 1);
    http.SetReferer("http://ref/");
    ASSERT_EQ(http.SetRange(100, -1), 1);
    ASSERT_EQ(http.SetRequestMethod(2), 1);
    EXPECT_EQ(http.BuildRequest(), "HEAD /x HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: \r\n"
                                   "Connection: keep-alive\r\nHost: h\r\nUser-Agent: agent_async1.17\r\n"
                                   "Referer: http://ref/\r\nRange: bytes=100-\r\n\r\n");
    ASSERT_EQ(http.SetConnection(2), 1);
    ASSERT_EQ(http.SetAcceptEncoding(1), 1);
    ASSERT_EQ(http.SetRange(100, 199), 1);
    const std::string req = http.BuildRequest();
    EXPECT_NE(req.find("Accept-Encoding: deflate\r\nHost: h\r\n"), std::string::npos);
    EXPECT_EQ(req.find("Connection:"), std::string::npos);
    EXPECT_NE(req.find("Range: bytes=100-199\r\n"), std::string::npos);
    // A range from 0 is the whole body: no line.
    ASSERT_EQ(http.SetRange(0, 99), 1);
    EXPECT_EQ(http.BuildRequest().find("Range:"), std::string::npos);
    EXPECT_EQ(http.SetRange(5, 4), 0);
    EXPECT_EQ(http.SetRange(-1, -1), 0);
}

TEST(RequestHeader, RequestPropertiesKeepOrderAndRules)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/", 1000), 1);
    EXPECT_EQ(http.SetRequestProperty("X_Custom_Name", "1"), 1);
    EXPECT_EQ(http.SetRequestProperty("Cookie", "a=b"), 1);
    EXPECT_EQ(http.SetRequestProperty("x-custom-name", "2"), 1);  // replaces in place
    EXPECT_EQ(http.SetRequestProperty("User_Agent", "me"), 0);
    EXPECT_EQ(http.SetRequestProperty("HOST", "other"), 0);
    EXPECT_EQ(http.SetRequestProperty("", "v"), 0);
    EXPECT_EQ(http.SetRequestProperty("X-Evil", "1\r\nHost: other"), 0);
    const std::string req = http.BuildRequest();
    EXPECT_NE(req.find("User-Agent: agent_async1.17\r\nx-custom-name: 2\r\nCookie: a=b\r\n\r\n"), std::string::npos)
        << req;
}

TEST(RequestHeader, BasicAuthorizationSentAtOnceInMode2)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/", 1000), 1);
    EXPECT_EQ(http.SetAuthorize(2, "Aladdin", "open sesame", 1), 0);
    ASSERT_EQ(http.SetAuthorize(2, "Aladdin", "open sesame", 0), 1);
    // The RFC 7617 example credentials.
    EXPECT_NE(http.BuildRequest().find("Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"),
              std::string::npos);
}

TEST(RequestBody, FormFieldsAreEncodedAndCounted)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/post", 1000), 1);
    http.SetRequestMethod(1);
    http.AddBody("a", "b c");
    http.AddBody("d", "e");
    EXPECT_EQ(http.BuildRequest(), std::string("POST /post HTTP/1.0\r\n") + kDefaultLines +
                                       "Host: h\r\nUser-Agent: agent_async1.17\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Content-Length: 9\r\n\r\na=b+c&d=e");
    http.AddBody("x y");
    EXPECT_EQ(http.GetBody(), "a=b+c&d=e&x+y");
    EXPECT_EQ(http.GetBodySize(C_String()), 13);
    EXPECT_TRUE(http.EnableURLEncodeBody(false));  // the previous value
    EXPECT_EQ(http.GetBody(), "a=b c&d=e&x y");
    http.SetContentType(0, "UTF-8");
    EXPECT_NE(http.BuildRequest().find("Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n"),
              std::string::npos);
}

TEST(RequestBody, TypedAndRawBodies)
{
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/", 1000), 1);
    http.SetRequestMethod(1);
    EXPECT_EQ(http.SetContentType(3, "text/xml"), 1);
    http.AddBody("<a/>");
    const char raw[] = {'\0', '\1', '\2'};
    http.SetBodyinMemory(raw, 3);
    const std::string req = http.BuildRequest();
    const std::string tail = std::string("Content-Type: text/xml\r\nContent-Length: 7\r\n\r\n<a/>") + std::string(raw, 3);
    EXPECT_EQ(req.substr(req.size() - tail.size()), tail);
    EXPECT_EQ(http.SetContentType(9, "kept"), 0);
    EXPECT_EQ(http.GetContentType(), 3);
}

TEST(RequestBody, MultipartWithFileCountsEveryByte)
{
    TempDir dir;
    const std::string file = dir.Write("note.bin", std::string("AB\0CD", 5));
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/up", 1000), 1);
    http.SetRequestMethod(1);
    http.SetContentType(1, nullptr);
    ASSERT_EQ(http.SetAttachFile("upfile", file.c_str(), "application/x-test"), 1);
    EXPECT_EQ(http.SetAttachFile("missing", (file + ".none").c_str(), nullptr), 0);
    EXPECT_EQ(http.SetAttachFile(nullptr, file.c_str(), nullptr), 0);
    http.AddBody("title", "t");
    const C_String b = http.GetBoundary();
    EXPECT_TRUE(b.StartsWith("---------------------------"));
    EXPECT_EQ(http.GetBoundary(), b);  // made once

    const std::string body = "--" + b.std() + "\r\n" +
                             "Content-Disposition: form-data; name=\"upfile\"; filename=\"" + file + "\"\r\n" +
                             "Content-Type: application/x-test\r\n\r\n" + std::string("AB\0CD", 5) + "\r\n" + "--" +
                             b.std() + "\r\n" + "Content-Disposition: form-data; name=\"title\"\r\n\r\n" + "t\r\n" +
                             "--" + b.std() + "--\r\n";
    const std::string req = http.BuildRequest();
    EXPECT_NE(req.find("Content-Type: multipart/form-data; boundary=" + b.std() + "\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(req.substr(req.size() - body.size()), body);
    EXPECT_EQ(http.GetBodySize(b), static_cast<int64_t>(body.size()));
}

TEST(RequestBody, AttachmentTypeFallsBackToOctetStream)
{
    TempDir dir;
    const std::string file = dir.Write("blob.qqqunknown", "x");
    C_HttpAsync http;
    ASSERT_EQ(http.Open("http://h/up", 1000), 1);
    http.SetRequestMethod(1);
    http.SetContentType(1, nullptr);
    ASSERT_EQ(http.SetAttachFile("f", file.c_str()), 1);
    EXPECT_NE(http.BuildRequest().find("Content-Type: application/octet-stream\r\n\r\nx\r\n"), std::string::npos);
}

TEST(RequestHeader, ProxyRequestNamesTheWholeAddress)
{
    C_HttpAsync http;
    ASSERT_EQ(http.SetProxy("127.0.0.1", 3128, true), 1);
    ASSERT_EQ(http.Open("http://example.jp/a", 1000), 1);
    EXPECT_EQ(http.SetProxy("127.0.0.1", 3129, true), 0);  // not while open
    const std::string req = http.BuildRequest();
    EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET http://example.jp/a HTTP/1.0");
    EXPECT_NE(req.find("\r\nHost: example.jp\r\n"), std::string::npos);
}

TEST(HttpSettings, RefusalsAndDefaults)
{
    C_HttpAsync http;
    EXPECT_EQ(http.GetUserAgent(), "agent_async1.17");
    C_Http blocking;
    EXPECT_EQ(blocking.GetUserAgent(), "agent_normal2.7");
    EXPECT_EQ(blocking.AddBody("text"), 0);
    EXPECT_EQ(blocking.ReaderStream(nullptr, 1, 1), -1);
    EXPECT_EQ(http.SetRequestMethod(3), 0);
    EXPECT_EQ(http.SetHTTPVersion(2), 0);
    EXPECT_EQ(http.SetAcceptLanguage(4), 0);
    EXPECT_EQ(http.SetAcceptEncoding(-1), 0);
    EXPECT_EQ(http.SetUserAgent(nullptr), 0);
    EXPECT_EQ(http.SetHTTPBufferSize(30719), 0);
    EXPECT_EQ(http.SetHTTPBufferSize(30720), 1);
    http.SetTimeOut(-5);
    EXPECT_EQ(http.GetTimeOut(), -1);
    EXPECT_EQ(http.Open("ftp://x/", 10), 0);
    EXPECT_EQ(http.GetLastStateCode(), 1);
    EXPECT_EQ(http.Open("http://", 10), 0);
    EXPECT_EQ(http.Open(nullptr, 10), 0);
    ASSERT_EQ(http.Open("HTTP://x/", 10), 0);  // the scheme is compared with case
    ASSERT_EQ(http.Open("https://x/", 10), 1);
    EXPECT_EQ(http.Open("https://x/", 10), 0);
    EXPECT_EQ(http.GetLastStateCode(), 2);
    EXPECT_EQ(http.GetLastState(), C_WString(u"すでにOpenされています。"));
}
