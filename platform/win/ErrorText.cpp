/*
 * Maps errno values to fixed Japanese messages with one switch. Values that share a message fall
 * through together. Every other value, negative ones included, gets the generic text with the
 * number in decimal.
 */
#include "ErrorText.h"

#include <cerrno>

namespace winerr {

std::string Text(int error) {
    switch (error) {
        // Zero has its own case; without it the default would give the generic text followed by 0.
        case 0: return "エラーはありません";
        case EPERM: return "この操作は許可されていません";
        case ENOENT: return "ファイルまたはフォルダが見つかりません";
        case EIO: return "入出力エラーが発生しました";
        case EBADF: return "ファイルが正しく開かれていません";
        case ENOMEM: return "メモリが足りません";
        case EACCES: return "アクセスが拒否されました";
        case EBUSY: return "ファイルまたは装置が使用中です";
        case EEXIST: return "同じ名前のファイルが既にあります";
        case EXDEV: return "別のドライブへは移動できません";
        case ENOTDIR: return "フォルダではありません";
        case EISDIR: return "フォルダです";
        case EINVAL: return "引数が正しくありません";
        // EMFILE (this process's limit) and ENFILE (the whole system's) read the same to the user.
        case EMFILE:
        case ENFILE: return "開いているファイルが多すぎます";
        case EFBIG: return "ファイルが大きすぎます";
        case ENOSPC: return "ディスクの空き容量が足りません";
        case EROFS: return "読み取り専用のファイルシステムです";
        case EMLINK: return "リンクが多すぎます";
        case ENAMETOOLONG: return "ファイル名が長すぎます";
        case ENOLCK: return "ファイルシステムがロックに対応していません";
        case EOPNOTSUPP: return "ファイルシステムがこの操作に対応していません";
        case ENOTEMPTY: return "フォルダが空ではありません";
        case ELOOP: return "シンボリックリンクが多すぎます";
        case EDQUOT: return "ディスクの使用量の上限を超えました";
        case EAGAIN: return "一時的に使用できません";
        case ETIMEDOUT: return "時間内に応答がありません";
        case ECONNREFUSED: return "接続が拒否されました";
        case ECONNRESET: return "接続がリセットされました";
        case EHOSTUNREACH:
        case ENETUNREACH: return "接続先に到達できません";
        case ESTALE: return "ネットワーク上のファイルが無効になりました";
        default: return "システムエラー " + std::to_string(error);
    }
}

}  // namespace winerr
