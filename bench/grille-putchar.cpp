// grille's output written the plain way, one character put per byte of the
// working matrix and one formatted print per turn line: the yardstick for
// grille's own output path. Reads the same input the same way, for well-formed
// input only.
#include <cstdio>

namespace {

char A[2][1000][1000];
char buf[1001];
int d = -1;

void rotate(int& cur)
{
    const int oth = (cur + 1) % 2;
    std::printf("%d -> %d\n", cur, oth);
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
            A[oth][d - 1 - j][i] = A[cur][i][j];
    cur = oth;
}

} // namespace

int main()
{
    for (;;) {
        int cur = 0;
        if (std::scanf("%d", &d) != 1)
            return 1;
        std::getchar();
        for (int i = 0; i < 2 * d; ++i) {
            if (std::scanf("%1000[^\n]", buf) < 0)
                return 1;
            std::getchar();
        }
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < d; ++i) {
                for (int j = 0; j < d; ++j)
                    std::putchar(A[cur][i][j]);
                std::putchar('\n');
            }
            rotate(cur);
        }
        if (d == 0)
            return 0;
    }
}
