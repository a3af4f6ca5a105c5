// Alarm codes of the controller's state replies as explanatory lines.
#include "rundata/alarmline.h"

#include "func/func.h"

#include <algorithm>

namespace rundata {
namespace {

// The trailing spaces here and in the two like it are part of the text: alarmCodeOfLine compares
// whole lines, so trimming one makes lines already written unrecognisable.
const QString kPlateRestart = QStringLiteral("플레이트 재시작 이상 ");
const QString kBadCommand = QStringLiteral("잘못된 명령 수신 ");
const QString kDriveComm = QStringLiteral("모터 구동 내부 통신 이상");
const QString kBallPlate = QStringLiteral("Ball Plate 제어이상 ");
const QString kUndefined = QStringLiteral("정의되지 않은 코드");

// Motor faults: base + k for k = 1..15 names the motors of bit set k and the fault of the
// group's name row.
struct MotorGroup {
    qint32 base;
    int nameRow;
};
// Each base covers base + 1 to base + 15 and these ranges must stay apart, since alarmText takes
// the first group that fits. Rows do not follow the order of the bases.
constexpr MotorGroup kMotorGroups[] = {
    {10, 1}, {30, 2}, {50, 4}, {70, 6}, {90, 8}, {110, 3}, {130, 5}, {150, 9}, {170, 7}, {200, 10},
};

} // namespace

QString alarmText(qint32 code) {
    switch (code) {
    case 3:
        return kPlateRestart;
    case 4:
        return kBadCommand;
    case 5:
        return kDriveComm;
    case 6:
    case 7:
        return kBallPlate;
    default:
        break;
    }
    for (const MotorGroup &g : kMotorGroups) {
        // Widened to 64 bits so that a code near the lowest qint32 cannot overflow. Code 57 gives
        // 47, 27, then 7 for base 50: motor set 7 with name row 4.
        const qint64 motors = qint64(code) - g.base;
        if (motors >= 1 && motors <= 15)
            return DEF_Alarm_Motor[motors] + DEF_Alarm_Name[g.nameRow];
    }
    return kUndefined;
}

const std::vector<qint32> &alarmCodes() {
    static const std::vector<qint32> codes = [] {
        std::vector<qint32> out{3, 4, 5, 6, 7};
        for (const MotorGroup &g : kMotorGroups)
            for (qint32 motors = 1; motors <= 15; ++motors)
                out.push_back(g.base + motors);
        // The bases ascend already; sorting keeps the promised order even if a group is added out
        // of place.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return codes;
}

namespace {
const QString kLineOpen = QStringLiteral("    (");
const QString kLineEquals = QStringLiteral(" = ");
} // namespace

QString alarmLine(qint32 code) {
    return kLineOpen + QString::number(code) + kLineEquals + alarmText(code) + QStringLiteral(")");
}

std::optional<qint32> alarmCodeOfLine(const QString &line) {
    if (!line.startsWith(kLineOpen) || !line.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const qsizetype eq = line.indexOf(kLineEquals, kLineOpen.size());
    if (eq < 0)
        return std::nullopt;
    bool ok = false;
    const qint32 code = QStringView(line).mid(kLineOpen.size(), eq - kLineOpen.size()).toInt(&ok);
    // Writing the code out again and comparing refuses altered text and other spellings of the
    // number, such as "03". An undefined code still passes when its line carries the undefined
    // text, as 26 does.
    if (!ok || alarmLine(code) != line)
        return std::nullopt;
    return code;
}

} // namespace rundata
