/*
 * Presents the checked days of a period twice: as a table with one row per printer-day and as a
 * calendar with one row per printer and one column per date. ModeloPeriodo holds the days; each
 * Acrescentar emits an insertion signal, on which ModeloCalendario notes the row number for the
 * day's cell, so the calendar has positions and no copies. Iniciar must set the calendar's dates
 * before the days arrive, because a day outside them is skipped. The free functions turn a day
 * into the texts, colours and hints of both, and FiltroDivergencias narrows and sorts the table.
 */
#include "ModeloPeriodo.h"

#include <limits>

#include <QFont>
#include <QLocale>

#include "Cores.h"
#include "Relatorio.h"
#include "Separador.h"

namespace {

QString Dinheiro(Currency c) { return QString::fromStdString(DecimalExato(c)); }

}  // namespace

QDate ParaQDate(std::chrono::year_month_day d) {
    // The month and the day of a year_month_day convert only to unsigned, hence the two casts.
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

// The way back from ParaQDate. A null QDate has year, month and day 0, so it becomes a date whose
// ok() is false.
std::chrono::year_month_day ParaDia(QDate d) {
    return std::chrono::year_month_day{std::chrono::year(d.year()),
                                       std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

QString TituloDaColuna(int coluna) {
    switch (coluna) {
        case cSerie: return QString::fromUtf8("Série");
        case cData: return "Data";
        case cCrz: return "CRZ";
        case cCooInicial: return "COO inicial";
        case cCooFinal: return "COO final";
        case cRegra: return "Regra";
        case cCcfFaltando: return "CCF faltando";
        case cSituacao: return QString::fromUtf8("Situação");
        case cErro: return QString::fromUtf8("Obs.");
        case cArquivo: return "Arquivo";
    }
    // What is left are the amount columns, in three blocks of kTotais: reduction, items,
    // difference. The remainder picks the total and the comparisons pick the block. With five
    // totals, column cEcf + 7 gives 7 % 5 = 2, the third total, in the block of the items.
    const QString total = QString::fromUtf8(RotuloDoTotal(static_cast<Total>((coluna - cEcf) % kTotais)));
    if (coluna < cItens) return total + " ECF";
    if (coluna < cDiferenca) return total + " itens";
    return QString::fromUtf8("Dif. ") + total;
}

QString TextoDaCelula(const DiaDoPeriodo& d, int coluna) {
    const Resultado& r = d.resultado;
    // Without a reduction the CRZ and COO cells stay blank, and Faixa() is not asked for a range.
    const bool reducao = r.reducao.has_value();
    switch (coluna) {
        case cSerie: return QString::fromStdString(d.dia.serie);
        case cData: return QString::fromStdString(TextoBrasileiro(d.dia.dia));
        case cCrz: return reducao ? QString::number(r.reducao->crz) : QString();
        case cCooInicial: return reducao ? QString::number(r.Faixa().cooInicial) : QString();
        case cCooFinal: return reducao ? QString::number(r.Faixa().cooFinal) : QString();
        case cRegra: return QString::fromStdString(TextoDaRegra(d));
        case cCcfFaltando: return QString::fromStdString(TextoCcfsFaltando(r));
        case cSituacao: return QString::fromUtf8(SituacaoDoDia(d));
        case cErro: {
            const std::string erro = TextoDoErroDoDia(d), faltando = TextoDasReducoesFaltando(d);
            // The separator goes in only when both texts exist, so one alone has no stray "; ".
            return QString::fromStdString(erro + (erro.empty() || faltando.empty() ? "" : "; ") + faltando);
        }
    }
    // A day without totals shows blank amounts, which must not be taken for zeros.
    if (!TemTotais(d)) return {};
    const auto k = static_cast<Total>((coluna - cEcf) % kTotais);
    if (coluna < cItens) return Dinheiro(r.totaisReducao[k]);
    if (coluna < cDiferenca) return Dinheiro(r.totaisItens[k]);
    return Dinheiro(r.Diferenca(k));
}

namespace {

// Shared by Celula, for a date without a day, and by the legend, so that the sample matches the
// calendar's hatching.
const CelulaDoCalendario kForaDasReducoes{
    clSemReducao,
    {},
    QString::fromUtf8("Antes da primeira ou depois da última Redução Z do ECF no período"),
    Qt::BDiagPattern};

// A legend's sample: a fill, or a mark on none.
CelulaDoCalendario Legenda(QColor fundo, QString marca = {}) { return {fundo, std::move(marca), {}}; }

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid. The
// samples repeat the colours and marks that Celula chooses, and a change to either needs the other
// changed too.
const std::vector<ItemDaLegenda>& LegendaDoCalendario() {
    static const std::vector<ItemDaLegenda> itens = {
        {Legenda(clGreen), "confere", QString::fromUtf8("verde: os cinco totais conferem")},
        {Legenda(clRed), "itens abaixo", QString::fromUtf8("vermelho: itens abaixo da redução")},
        {Legenda(clYellow), "itens acima", QString::fromUtf8("amarelo: itens acima da redução")},
        {Legenda(clSemReducao), QString::fromUtf8("sem redução"),
         QString::fromUtf8("cinza: há cupons, mas nenhuma redução")},
        {Legenda(clFechado), "fechado",
         QString::fromUtf8("cinza-claro: fechado, nenhum cupom e nenhuma redução (sem a data dos cupons: fechado?)")},
        {kForaDasReducoes, QString::fromUtf8("fora das reduções"),
         QString::fromUtf8("hachurado: antes da primeira ou depois da última redução do ECF no período")},
        {Legenda(QColor()), QString::fromUtf8("não verificado"), QString::fromUtf8("sem cor: não verificado")},
        {Legenda(QColor(), "*"), "faltando",
         QString::fromUtf8("*: cupons faltando, ou reduções que faltam na sequência de CRZ")},
        {Legenda(QColor(), "!"), "erro", QString::fromUtf8("!: erro")},
    };
    return itens;
}

QString TextoDaLegenda() {
    QStringList t;
    for (const ItemDaLegenda& i : LegendaDoCalendario()) t << i.texto;
    QString l = t.join(QString::fromUtf8(" · "));
    // Needs a text that is not empty, which the fixed list guarantees. Only the first letter of
    // the whole line is raised: "Verde: …".
    l[0] = l[0].toUpper();
    return l;
}

// The first case that fits decides the look, so the order matters. An error hides whatever else
// the day holds, and the cases that return before the missing coupons are looked up never show
// "*". Only a day that passes them all is coloured by its verdict.
CelulaDoCalendario Celula(const DiaDoPeriodo* d) {
    if (!d) return kForaDasReducoes;
    const QString dia = QString::fromStdString(d->dia.serie + " " + TextoBrasileiro(d->dia.dia));
    if (d->erro) return {clSemReducao, "!", dia + "\nErro: " + QString::fromStdString(d->erro->Texto())};
    if (d->tipo == TipoDoDia::NaoVerificado) return {QColor(), {}, dia + QString::fromUtf8("\nNão verificado")};
    if (d->tipo == TipoDoDia::Fechado)
        return {clFechado, {}, dia + QString::fromUtf8("\nFechado: nenhum cupom e nenhuma redução")};
    if (d->tipo == TipoDoDia::SemReducaoSemData)
        return {clFechado,
                {},
                dia + QString::fromUtf8("\nSem redução (fechado?): a base não guarda a data dos cupons; o arquivo da "
                                        "impressora diz se a redução se perdeu")};
    const QString faltando = QString::fromStdString(TextoCcfsFaltando(d->resultado));
    const QString reducoes = QString::fromStdString(TextoDasReducoesFaltando(*d));
    // One "*" stands for missing coupons, for missing reductions or for both; the hint tells
    // which.
    const QString marca = faltando.isEmpty() && reducoes.isEmpty() ? QString() : QString("*");
    const QString ccf = (faltando.isEmpty() ? QString() : "\nCCF faltando: " + faltando) +
                        (reducoes.isEmpty() ? QString() : "\n" + reducoes);
    if (d->tipo == TipoDoDia::SemReducao)
        return {clSemReducao, marca,
                dia + QString::fromUtf8("\nSem redução: ") +
                    (d->semReducao ? QString::fromStdString(FraseSemReducao(*d->semReducao))
                                   : QString::fromUtf8("nenhuma redução")) +
                    ccf};
    QStringList difs;
    for (int k = 0; k < kTotais; ++k)
        difs << QString::fromUtf8(RotuloDoTotal(static_cast<Total>(k))) + " " +
                    Dinheiro(d->resultado.Diferenca(static_cast<Total>(k)));
    // The colour is the verdict of the whole day, while the table colours each difference by the
    // verdict of its own total.
    return {CorDoVeredito(VereditoDoDia(d->resultado)), marca,
            dia + "\nRegra: " + QString::fromStdString(TextoDaRegra(*d)) + "\n" + QString::fromUtf8("Diferenças: ") +
                difs.join(QString::fromUtf8(" · ")) + ccf};
}

QString TextoDoResumo(const ResumoDoPeriodo& r, double segundos) {
    QString t = QString::fromUtf8("Verificados: %1 · conferem: %2 · divergem: %3 · sem redução: %4 · fechados: %5 · "
                                  "com cupons faltando: %6")
                    .arg(r.verificados)
                    .arg(r.conferem)
                    .arg(r.divergem)
                    .arg(r.semReducao)
                    .arg(r.fechados)
                    .arg(r.comFaltas);
    // The counts above are shown even when zero; from here on a count appears only when there is
    // something to tell.
    if (r.semReducaoSemData) t += QString::fromUtf8(" · sem redução (fechado?): %1").arg(r.semReducaoSemData);
    if (r.reducoesFaltando) t += QString::fromUtf8(" · reduções faltando: %1").arg(r.reducoesFaltando);
    if (r.erros) t += QString::fromUtf8(" · erros: %1").arg(r.erros);
    if (r.naoVerificados) t += QString::fromUtf8(" · não verificados: %1").arg(r.naoVerificados);
    QString tempo = QString::number(segundos, 'f', 1);
    // QString::number writes a point whatever the locale, so it is swapped for the separator used
    // by the amounts: 12.34 becomes "12.3" and, with a comma, "12,3".
    tempo.replace('.', QChar::fromLatin1(DecimalSeparator()));
    return t + QString::fromUtf8(" · tempo: %1 s").arg(tempo);
}

int ModeloPeriodo::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(dias_.size()); }

int ModeloPeriodo::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : cArquivo + 1; }

// Looks the day up by serial number and day number, the key that MarcasDoArquivo builds. Null
// means the file said nothing of that day, and its cell stays empty.
const ModeloPeriodo::MarcaDoArquivo* ModeloPeriodo::Marca(const DiaDoPeriodo& d) const {
    const auto m = marcas_.find({d.dia.serie, ParaQDate(d.dia.dia).toJulianDay()});
    return m == marcas_.end() ? nullptr : &m->second;
}

// Replaces all the marks at once. They are kept by printer and date rather than by row, so they
// may be set before the days arrive, and Limpar leaves them in place.
void ModeloPeriodo::MarcarArquivo(MarcasDoArquivo marcas) {
    marcas_ = std::move(marcas);
    // One column changes, so views keep their selection and position, which a reset would lose. An
    // empty table has no index to announce.
    if (rowCount() > 0) emit dataChanged(index(0, cArquivo), index(rowCount() - 1, cArquivo));
}

QVariant ModeloPeriodo::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const DiaDoPeriodo& d = dias_[static_cast<std::size_t>(i.row())];
    const int c = i.column();
    // This column answers from the marks and not from the day's result, so it is settled before
    // the other roles are looked at.
    if (c == cArquivo) {
        const MarcaDoArquivo* m = Marca(d);
        if (!m) return {};
        switch (papel) {
            case Qt::DisplayRole:
            case kPapelOrdem: return m->texto;
            case Qt::ToolTipRole: return m->dica;
            case Qt::ForegroundRole: return m->difere ? QVariant(clRed) : QVariant();
            case Qt::FontRole: {
                QFont negrito;
                negrito.setBold(m->difere);
                return m->difere ? QVariant(negrito) : QVariant();
            }
        }
        return {};
    }
    const bool dinheiro = c >= cEcf && c < cCcfFaltando;
    switch (papel) {
        case Qt::DisplayRole: return TextoDaCelula(d, c);
        case Qt::TextAlignmentRole:
            return dinheiro || (c >= cCrz && c <= cCooFinal) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            // Only the differences of a day with totals are coloured. Both roles share the test,
            // so the text colour is never set without the fill it is chosen for.
            if (c < cDiferenca || c >= cCcfFaltando || !TemTotais(d)) return {};
            const QColor fundo = CorDoVeredito(d.resultado.VereditoDe(static_cast<Total>(c - cDiferenca)));
            return papel == Qt::BackgroundRole ? fundo : CorDoTextoSobre(fundo);
        }
        case kPapelOrdem:
            if (c == cData) return ParaQDate(d.dia.dia);
            // Converted to a number so that 9 sorts before 10; a day without a reduction gets -1.
            if (c >= cCrz && c <= cCooFinal) return d.resultado.reducao ? TextoDaCelula(d, c).toLongLong() : -1;
            if (dinheiro) {
                // Days without totals sort below every real amount, negative ones included.
                if (!TemTotais(d)) return std::numeric_limits<qlonglong>::min();
                const auto k = static_cast<Total>((c - cEcf) % kTotais);
                const Resultado& r = d.resultado;
                return static_cast<qlonglong>((c < cItens       ? r.totaisReducao[k]
                                               : c < cDiferenca ? r.totaisItens[k]
                                                                : r.Diferenca(k))
                                                  .Count());
            }
            return TextoDaCelula(d, c);
    }
    return {};
}

QVariant ModeloPeriodo::headerData(int secao, Qt::Orientation o, int papel) const {
    if (papel != Qt::DisplayRole) return {};
    return o == Qt::Horizontal ? TituloDaColuna(secao) : QVariant(secao + 1);
}

// The reset also reaches ModeloCalendario, which forgets its cells on that signal.
void ModeloPeriodo::Limpar() {
    beginResetModel();
    dias_.clear();
    endResetModel();
}

// The day must be stored between the two calls: endInsertRows emits rowsInserted, and the calendar
// reads the new row while handling it.
void ModeloPeriodo::Acrescentar(const DiaDoPeriodo& d) {
    const int n = rowCount();
    beginInsertRows({}, n, n);
    dias_.push_back(d);
    endInsertRows();
}

FiltroDivergencias::FiltroDivergencias(QObject* pai) : QSortFilterProxyModel(pai) {
    // Compares the typed values of that role; by the displayed text, dates would sort by their day
    // of the month first.
    setSortRole(ModeloPeriodo::kPapelOrdem);
}

void FiltroDivergencias::SoDivergencias(bool so) {
    so_ = so;
    invalidateFilter();
}

bool FiltroDivergencias::filterAcceptsRow(int linha, const QModelIndex&) const {
    if (!so_) return true;
    // The cast is unchecked, so the source model must be a ModeloPeriodo.
    const auto* modelo = static_cast<const ModeloPeriodo*>(sourceModel());
    return Divergente(modelo->Dias().at(static_cast<std::size_t>(linha)));
}

// Follows `dias` through its signals and keeps a reference to it, so `dias` must outlive the
// calendar. JanelaPeriodo declares its table model first, and members are destroyed in reverse
// order.
ModeloCalendario::ModeloCalendario(const ModeloPeriodo& dias, QObject* pai) : QAbstractTableModel(pai), dias_(dias) {
    connect(&dias_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int primeira, int ultima) { Chegaram(primeira, ultima); });
    // The table's rows are gone: so are the cells that pointed at them.
    connect(&dias_, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        linhas_.clear();
        endResetModel();
    });
}

// Sets both axes, so the rows of the known printers and all the dates are there before any result.
// Days already in the table are not looked up again: call this before the first Acrescentar.
void ModeloCalendario::Iniciar(QDate de, QDate ate, const QStringList& series) {
    beginResetModel();
    de_ = de;
    ate_ = ate;
    series_ = series;
    linhas_.clear();
    endResetModel();
}

int ModeloCalendario::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(series_.size());
}

int ModeloCalendario::columnCount(const QModelIndex& pai) const {
    // Both ends count: from the 1st to the 31st, daysTo gives 30 and the calendar has 31 columns.
    // Until Iniciar gives a valid date there are none.
    return pai.isValid() || !de_.isValid() ? 0 : static_cast<int>(de_.daysTo(ate_) + 1);
}

// Turns the row and the column back into a printer and a date, and finds the row of the table
// noted for them. Null means that no day came for the cell, which Celula draws hatched.
const DiaDoPeriodo* ModeloCalendario::Dia(const QModelIndex& i) const {
    const auto achado = linhas_.find({i.row(), de_.addDays(i.column()).toJulianDay()});
    return achado == linhas_.end() ? nullptr : &dias_.Dias().at(static_cast<std::size_t>(achado->second));
}

QVariant ModeloCalendario::data(const QModelIndex& i, int papel) const {
    if (!i.isValid()) return {};
    const CelulaDoCalendario c = Celula(Dia(i));
    switch (papel) {
        case Qt::DisplayRole: return c.marca;
        case Qt::BackgroundRole:
            // A cell without a colour returns nothing, so the view paints its usual background.
            if (!c.fundo.isValid()) return {};
            return c.padrao == Qt::SolidPattern ? QVariant(c.fundo) : QVariant(c.Pincel());
        case Qt::ForegroundRole:
            // A text colour is chosen only over a solid fill; on a hatched or uncoloured cell the
            // view's own is kept.
            return c.fundo.isValid() && c.padrao == Qt::SolidPattern ? QVariant(CorDoTextoSobre(c.fundo)) : QVariant();
        case Qt::ToolTipRole: return c.dica;
        case Qt::TextAlignmentRole: return Qt::AlignCenter;
    }
    return {};
}

QVariant ModeloCalendario::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o == Qt::Vertical) return papel == Qt::DisplayRole ? QVariant(series_.value(secao)) : QVariant();
    const QDate d = Data(secao);
    // Shows the day alone in two digits, the 5th as "05", to keep the columns narrow; the hint has
    // the full date.
    if (papel == Qt::DisplayRole) return QString("%1").arg(d.day(), 2, 10, QChar('0'));
    if (papel == Qt::ToolTipRole) return QLocale().toString(d, QLocale::LongFormat);
    return {};
}

// Receives the first and last new rows, both included, as rowsInserted gives them.
void ModeloCalendario::Chegaram(int primeira, int ultima) {
    for (int n = primeira; n <= ultima; ++n) {
        const DiaDoPeriodo& d = dias_.Dias().at(static_cast<std::size_t>(n));
        const QString serie = QString::fromStdString(d.dia.serie);
        const QDate data = ParaQDate(d.dia.dia);
        if (data < de_ || data > ate_) continue;
        int linha = static_cast<int>(series_.indexOf(serie));
        // A printer that Iniciar did not list gets a row at the end, announced before its cell is,
        // so that views know the row when dataChanged names it.
        if (linha < 0) {
            linha = static_cast<int>(series_.size());
            beginInsertRows({}, linha, linha);
            series_ << serie;
            endInsertRows();
        }
        // A second day of the same printer and date takes over the cell, while the table keeps
        // both rows.
        linhas_[{linha, data.toJulianDay()}] = n;
        const QModelIndex i = index(linha, static_cast<int>(de_.daysTo(data)));
        emit dataChanged(i, i);
    }
}
